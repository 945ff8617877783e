#pragma once

#include "platform/http/http_client.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class Clock;
class QNetworkAccessManager;

struct HttpEngineOptions {
    // Prefix of relative request URLs; trailing "/" removed when joining.
    QString baseUrl;
    HttpHeaders defaultHeaders;
    // 0 = no time-out of that kind. Connect covers TCP and TLS set-up; send and receive are
    // stall limits (restarted by every chunk that moves); total covers the whole exchange with
    // its redirects.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    std::chrono::milliseconds totalTimeout{0};
    // A reply whose body brings fewer than minReceiveBytes within a window of minReceiveWindow
    // (windows back to back from the first reply byte) fails as a receive time-out; 0 = no floor.
    qint64 minReceiveBytes = 0;
    std::chrono::milliseconds minReceiveWindow{0};
    bool followRedirects = true;
    int maxRedirects = 5;
    // Parse bodies whose content type is JSON into HttpResponse::json (large ones on a worker
    // thread). A JSON-typed body that does not parse fails the exchange with kind unknown.
    bool decodeJson = false;
    // Trusted in addition to the system's certificate authorities (a private server's own CA).
    // Verification itself is never relaxed.
    QList<QSslCertificate> extraCaCertificates;
};

// The HTTP engine on QNetworkAccessManager.
//
// - Time-outs are our own timers from the injectable Clock; on expiry the reply is aborted and
//   released, and the failure has the kind of the phase that stalled.
// - Redirects are followed by the engine: at most maxRedirects hops, never from https to http;
//   a hop to another origin fails when the request asks for same-origin redirects, and otherwise
//   drops the Authorization and Cookie headers.
// - TLS errors are never ignored; they fail with badCertificate.
// - Cookies are neither stored nor sent automatically.
// - Statuses outside 200..299 fail with badResponse (keeping the reply) unless the request
//   accepts any status. JSON decoding happens before the status check.
//
// UI thread only. Destroying the engine aborts its exchanges; their awaiters then fail.
class HttpEngine final : public HttpClient {
public:
    explicit HttpEngine(HttpEngineOptions options = {}, Clock *clock = nullptr);
    ~HttpEngine() override;

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

    [[nodiscard]] const HttpEngineOptions &options() const;
    void setBaseUrl(const QString &baseUrl);
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
