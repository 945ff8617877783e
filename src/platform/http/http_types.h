#pragma once

#include "platform/json/json_document.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Header name/value pairs in order; names compare case-insensitively.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The first value of `name` (any letter case), or none.
[[nodiscard]] std::optional<QByteArray> httpHeaderValue(const HttpHeaders &headers, QByteArrayView name);
// Replaces every header called `name` by one with `value` (appended when absent).
void setHttpHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);
void removeHttpHeader(HttpHeaders &headers, QByteArrayView name);

// A body turned into text by the charset of its content type. `charset` is the one used
// ("utf-8" when the content type names none, or names one that is not known: then
// `unknownCharset` is set). Bytes that are not valid in that charset become U+FFFD and set
// `hasInvalidBytes`; nothing is guessed.
struct DecodedHttpBody {
    QString text;
    QString charset;
    bool hasInvalidBytes = false;
    bool unknownCharset = false;
};

[[nodiscard]] DecodedHttpBody decodeHttpBody(const QByteArray &body, QByteArrayView contentType);

// True for "application/json", "text/json" and any "…+json" media type (parameters ignored).
[[nodiscard]] bool isJsonContentType(QByteArrayView contentType);

// Cancels requests it was given to. Copies share one state; cancel() is final.
class HttpCancelToken {
public:
    HttpCancelToken();

    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // Runs `onCancel` when cancel() is called (at once when already cancelled). Returns an id
    // for unsubscribe().
    int subscribe(std::function<void()> onCancel) const;
    void unsubscribe(int id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

struct HttpRequest {
    QByteArray method = "GET";
    // Absolute, or relative to the engine's base URL (then joined to it as text).
    QUrl url;
    // Laid over the engine's default headers (same name, any letter case, replaces).
    HttpHeaders headers;
    QByteArray body;

    // Overrides of the engine's options for this request; none keeps the engine's.
    // A duration of 0 means no time-out of that kind.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;

    // Any status is a response (no bad-response failure): the plain request.
    bool acceptAnyStatus = false;
    // Redirects must stay on the origin (scheme, host, port) of the first request.
    bool sameOriginRedirectsOnly = false;

    HttpCancelToken cancelToken;
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    // The URL that answered (after redirects).
    QUrl url;
    // The parsed body, when the engine decodes JSON and the content type is JSON (and the
    // body is not empty).
    std::optional<JsonDocument> json;

    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const { return httpHeaderValue(headers, name); }
    [[nodiscard]] QByteArray contentType() const { return header("content-type").value_or(QByteArray()); }
    // The body as text by its content type's charset.
    [[nodiscard]] DecodedHttpBody decodedBody() const { return decodeHttpBody(body, contentType()); }
};

// Kinds of failure of an exchange.
enum class HttpFailureKind {
    connectionTimeout, // no connection (TCP and TLS) within the connect time-out
    sendTimeout,       // the request body stalled longer than the send time-out
    receiveTimeout,    // the reply stalled longer than the receive time-out
    badCertificate,    // TLS verification failed (never ignored)
    badResponse,       // a status outside 200..299
    cancelled,         // cancelled through the request's token
    connectionError,   // could not connect, name not resolved, connection reset or closed early
    unknown,           // anything else (refused redirects, undecodable JSON, protocol errors)
};

// "connectionTimeout", "sendTimeout", ... (the enumerator's name).
[[nodiscard]] QString httpFailureKindName(HttpFailureKind kind);

// A failed exchange. Keeps the reply that came with it (status, headers, body), when one did.
// The message names no URL, header or body, so it can be logged as it is.
class HttpException : public std::exception {
public:
    HttpException(HttpFailureKind kind, QString message, QUrl url, std::optional<HttpResponse> response = std::nullopt);

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] HttpFailureKind kind() const { return m_kind; }
    [[nodiscard]] QString message() const { return m_message; }
    // The URL of the request that failed (may hold credentials: mask before logging).
    [[nodiscard]] QUrl url() const { return m_url; }
    [[nodiscard]] const std::optional<HttpResponse> &response() const { return m_response; }
    // The failed reply's status, or none when no reply came.
    [[nodiscard]] std::optional<int> statusCode() const;
    [[nodiscard]] bool isTimeout() const;

    // Whole-exchange time-outs are reported with the kind of the phase they hit; this tells them apart.
    [[nodiscard]] bool isTotalTimeout() const { return m_totalTimeout; }
    void setTotalTimeout(bool value) { m_totalTimeout = value; }

private:
    HttpFailureKind m_kind = HttpFailureKind::unknown;
    QString m_message;
    QUrl m_url;
    std::optional<HttpResponse> m_response;
    QByteArray m_what;
    bool m_totalTimeout = false;
};
