#pragma once

#include "platform/http/http_types.h"
#include "platform/json/json_document.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>

class Clock;
class HttpClient;

// Query parameters in the order they are sent; values are written by their text form
// (texts as they are, integers in decimal, booleans "true"/"false").
using XtreamQueryParams = QList<QPair<QString, QVariant>>;

// A decoded reply body: a JSON value for a JSON content type, or for any content type whose
// body parses as a JSON object or array (a UTF-8 byte-order mark skipped); otherwise the text.
struct XtreamResponseBody {
    // Set for a JSON reply with a body; the document keeps the parsed values alive.
    std::optional<JsonDocument> json;
    // The body as UTF-8 text (malformed bytes replaced) when the reply was not JSON.
    QString text;
    bool isJson = false;

    // The JSON value, or none (a text reply or an empty JSON body).
    [[nodiscard]] std::optional<simdjson::dom::element> value() const
    {
        if (!json || json->isNull())
            return std::nullopt;
        return json->root();
    }
    [[nodiscard]] bool isObject() const { return value() && value()->is_object(); }
    [[nodiscard]] bool isArray() const { return value() && value()->is_array(); }
};

// The GET wrapper of every Xtream player-API request. One retry after a transient transport
// failure; every transport failure ends as TimeoutException or NetworkException (a non-2xx
// reply keeps its status in NetworkException::statusCode). UI thread only; stateless besides its
// HTTP client, so any number of requests may run at once.
class XtreamHttpClient {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout{30000};
        std::chrono::milliseconds sendTimeout{30000};
        std::chrono::milliseconds receiveTimeout{90000};
        // A reply that brings less than this per window fails as a receive time-out (a server
        // dripping bytes would otherwise hold a load open for ever).
        qint64 minReceiveBytes = qint64(64) << 10;
        std::chrono::milliseconds minReceiveWindow{60000};
        std::chrono::milliseconds retryDelay{2000};
        int maxRedirects = 5;
        // Timers of the retry delay and the time-outs; null means Clock::instance().
        Clock *clock = nullptr;
    };

    XtreamHttpClient();
    explicit XtreamHttpClient(Options options);
    // Sends through `client` instead of an engine of its own.
    XtreamHttpClient(std::shared_ptr<HttpClient> client, Options options);
    ~XtreamHttpClient();

    // GET of `url` (absolute) with `params` appended as its query, encoded by hand: a space as
    // "+", a literal "+" as "%2B", and "&", "#", "%", "=" escaped. `cancel` aborts the exchange
    // (and its retry) for a caller that gave up.
    [[nodiscard]] QCoro::Task<XtreamResponseBody> get(QString url, XtreamQueryParams params = {},
                                                      HttpCancelToken cancel = HttpCancelToken());

    // Like get, with the reply left undecoded: for a caller that decodes a large body on a
    // worker thread of its own with decodeResponse.
    [[nodiscard]] QCoro::Task<HttpResponse> getResponse(QString url, XtreamQueryParams params = {},
                                                        HttpCancelToken cancel = HttpCancelToken());
    // The decoding get applies, done at once on the calling thread (any thread).
    [[nodiscard]] static XtreamResponseBody decodeResponse(HttpResponse response);

    [[nodiscard]] const Options &options() const { return m_options; }
    [[nodiscard]] const std::shared_ptr<HttpClient> &httpClient() const { return m_client; }

    // The URL text `get` sends.
    [[nodiscard]] static QString buildUrl(const QString &url, const XtreamQueryParams &params);

private:
    Options m_options;
    std::shared_ptr<HttpClient> m_client;
};
