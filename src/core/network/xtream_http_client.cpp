#include "core/network/xtream_http_client.h"

#include "core/errors/app_exception.h"
#include "core/utils/url_utils.h"
#include "platform/async/clock.h"
#include "platform/http/http_engine.h"
#include "platform/log/debug_log.h"

namespace {

QString queryValueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: return jsonRealText(value.toDouble());
    default: return value.toString();
    }
}

bool isRetried(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
    case HttpFailureKind::connectionError:
    case HttpFailureKind::unknown: return true;
    case HttpFailureKind::badResponse:
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::cancelled: return false;
    }
    return false;
}

std::shared_ptr<HttpClient> makeEngine(const XtreamHttpClient::Options &options)
{
    HttpEngineOptions engine;
    engine.connectTimeout = options.connectTimeout;
    engine.sendTimeout = options.sendTimeout;
    engine.receiveTimeout = options.receiveTimeout;
    engine.followRedirects = true;
    engine.maxRedirects = options.maxRedirects;
    // Bodies are decoded here: panels send JSON under any content type, often after a BOM.
    engine.decodeJson = false;
    return std::make_shared<HttpEngine>(engine, options.clock);
}

// True when the first byte that is not white space opens a JSON object or array.
bool startsLikeJson(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '{' || c == '[';
    }
    return false;
}

// JSON for a JSON content type, and for any other whose body parses as an object or array
// (many panels serve JSON as text/html or text/plain); a UTF-8 byte-order mark is skipped.
// Anything else is text.
QCoro::Task<XtreamResponseBody> decodeBody(HttpResponse response)
{
    XtreamResponseBody body;
    const bool declared = isJsonContentType(response.contentType());
    QByteArray bytes = response.body;
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes.remove(0, 3);
    if (declared && response.json && !bom) {
        body.isJson = true;
        body.json = response.json;
        co_return body;
    }
    if (declared && bytes.isEmpty()) {
        body.isJson = true;
        co_return body;
    }
    if (declared || startsLikeJson(bytes)) {
        bool parsed = false;
        try {
            auto parsing = JsonDocument::parseAsync(bytes);
            body.json = co_await std::move(parsing);
            parsed = true;
        } catch (const JsonParseException &) {
            parsed = false;
        }
        if (parsed) {
            body.isJson = true;
            co_return body;
        }
        body.json.reset();
    }
    body.text = QString::fromUtf8(bytes);
    co_return body;
}

} // namespace

XtreamHttpClient::XtreamHttpClient()
    : XtreamHttpClient(Options{})
{}

XtreamHttpClient::XtreamHttpClient(Options options)
    : m_options(options)
    , m_client(makeEngine(m_options))
{}

XtreamHttpClient::XtreamHttpClient(std::shared_ptr<HttpClient> client, Options options)
    : m_options(options)
    , m_client(std::move(client))
{}

XtreamHttpClient::~XtreamHttpClient() = default;

QString XtreamHttpClient::buildUrl(const QString &url, const XtreamQueryParams &params)
{
    if (params.isEmpty())
        return url;
    QString query;
    for (const auto &[name, value] : params) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += encodeQueryComponent(name) + QLatin1Char('=') + encodeQueryComponent(queryValueText(value));
    }
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
}

QCoro::Task<XtreamResponseBody> XtreamHttpClient::get(QString url, XtreamQueryParams params, HttpCancelToken cancel)
{
    // Copies: the client may be destroyed while a request waits.
    const std::shared_ptr<HttpClient> client = m_client;
    const Options options = m_options;

    HttpRequest request;
    request.method = "GET";
    request.url = QUrl::fromEncoded(buildUrl(url, params).toUtf8(), QUrl::TolerantMode);
    request.cancelToken = cancel;

    for (int attempt = 1;; ++attempt) {
        std::optional<HttpFailureKind> failure;
        std::optional<int> status;
        std::optional<HttpResponse> response;
        try {
            auto sending = client->send(request);
            response = co_await std::move(sending);
        } catch (const HttpException &error) {
            failure = error.kind();
            status = error.statusCode();
        }
        if (response) {
            auto decoding = decodeBody(std::move(*response));
            co_return co_await std::move(decoding);
        }
        const bool timeout = *failure == HttpFailureKind::connectionTimeout || *failure == HttpFailureKind::sendTimeout
                             || *failure == HttpFailureKind::receiveTimeout;
        if (attempt == 1 && isRetried(*failure) && !cancel.isCancelled()) {
            logDebug(u"XtreamHttpClient", QStringLiteral("retrying once after %1: %2")
                                              .arg(httpFailureKindName(*failure), request.url.toString()));
            Clock &clock = options.clock ? *options.clock : Clock::instance();
            co_await clock.delay(options.retryDelay);
            continue;
        }
        logDebug(
            u"XtreamHttpClient",
            QStringLiteral("request failed after %1: %2").arg(httpFailureKindName(*failure), request.url.toString()));
        if (timeout)
            throw TimeoutException();
        throw NetworkException(*failure == HttpFailureKind::badResponse ? status : std::nullopt);
    }
}
