#pragma once

#include "platform/http/http_client.h"

#include <QList>

#include <chrono>
#include <functional>

// An HttpClient for tests of callers: every request is recorded and answered by the handler,
// which returns a response or throws (an HttpException for a transport failure). With a latency
// the answer comes that long later on Clock::instance() (virtual time in tests). Statuses are
// checked as the engine does (outside 200..299 throws badResponse unless the request accepts
// any status); JSON bodies are parsed when `decodeJson` is set and the content type says JSON.
class FakeHttpClient final : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit FakeHttpClient(Handler handler = {});

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    void setDecodeJson(bool decode) { m_decodeJson = decode; }
    [[nodiscard]] const QList<HttpRequest> &requests() const { return m_requests; }

    // Helpers for handlers.
    [[nodiscard]] static HttpResponse json(QByteArray body, int status = 200);
    [[nodiscard]] static HttpResponse text(QByteArray body, int status = 200,
                                           QByteArray contentType = "text/plain; charset=utf-8");
    [[nodiscard]] static HttpException failure(HttpFailureKind kind, const HttpRequest &request);

private:
    Handler m_handler;
    std::chrono::milliseconds m_latency{0};
    bool m_decodeJson = true;
    QList<HttpRequest> m_requests;
};
