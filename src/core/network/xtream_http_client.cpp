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
    engine.decodeJson = true;
    return std::make_shared<HttpEngine>(engine, options.clock);
}

XtreamResponseBody decodeBody(const HttpResponse &response)
{
    XtreamResponseBody body;
    body.isJson = isJsonContentType(response.contentType());
    if (body.isJson)
        body.json = response.json;
    else
        body.text = QString::fromUtf8(response.body);
    return body;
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
        try {
            const HttpResponse response = co_await client->send(request);
            co_return decodeBody(response);
        } catch (const HttpException &error) {
            failure = error.kind();
            status = error.statusCode();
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
