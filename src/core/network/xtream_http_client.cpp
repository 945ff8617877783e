/*
 * Sends the GET requests and decodes their replies, whatever content type they declare. get runs
 * getResponse, which builds the URL, sends, retries once and maps transport failures to the
 * application's exceptions, then decodeBody, which parses asynchronously. decodeResponse does the
 * same decoding synchronously; both rely on prepareBody to settle the cases that need no parse and
 * fall back to text when a parse fails. A request works on its own copies of the client pointer
 * and options, so it shares no changing state with others.
 */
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

// A reply with a bad status, a rejected certificate and a cancellation are final; time-outs,
// connection errors and unknown failures get the second attempt. The switch has no default, so
// compilers can warn when a new kind is not placed here.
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
    engine.minReceiveBytes = options.minReceiveBytes;
    engine.minReceiveWindow = options.minReceiveWindow;
    engine.followRedirects = true;
    engine.maxRedirects = options.maxRedirects;
    // Bodies are decoded here: panels send JSON under any content type, often after a BOM.
    engine.decodeJson = false;
    return std::make_shared<HttpEngine>(engine, options.clock);
}

// True when the first byte that is not white space opens a JSON object or array.
bool startsLikeJson(QByteArrayView bytes)
{
    // Only a cheap filter: "[Error] no such user" passes it, fails the parse and ends as text. An
    // empty or blank body returns false.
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
struct BodyDecoding {
    XtreamResponseBody body;
    QByteArray bytes; // to parse when `body` is not settled yet
    bool settled = false;
};

// The steps before a parse: settles the body when no parse is needed.
BodyDecoding prepareBody(HttpResponse &response)
{
    BodyDecoding out;
    const bool declared = isJsonContentType(response.contentType());
    QByteArray bytes = std::move(response.body);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes.remove(0, 3);
    // Reuses a document that a client passed to the constructor may already have decoded. With a
    // byte-order mark the bytes are parsed again from behind it.
    if (declared && response.json && !bom) {
        out.body.isJson = true;
        out.body.json = response.json;
        out.settled = true;
        return out;
    }
    // Declared JSON without content counts as JSON with no value, so isJson is true while value()
    // returns none. A body holding only a byte-order mark ends here too, as the mark is already
    // gone.
    if (declared && bytes.isEmpty()) {
        out.body.isJson = true;
        out.settled = true;
        return out;
    }
    // Not settled: the caller must parse out.bytes, and turn them into text if that fails, even
    // when the reply declared JSON.
    if (declared || startsLikeJson(bytes)) {
        out.bytes = std::move(bytes);
        return out;
    }
    out.body.text = QString::fromUtf8(bytes);
    out.settled = true;
    return out;
}

// The body after a failed parse: its text.
XtreamResponseBody textBody(const QByteArray &bytes)
{
    XtreamResponseBody body;
    body.text = QString::fromUtf8(bytes);
    return body;
}

QCoro::Task<XtreamResponseBody> decodeBody(HttpResponse response)
{
    BodyDecoding decoding = prepareBody(response);
    if (decoding.settled)
        co_return decoding.body;
    bool parsed = false;
    try {
        // decoding lives in the coroutine frame, so its bytes outlast the await and are still
        // there for the text fallback.
        auto parsing = JsonDocument::parseAsync(decoding.bytes);
        decoding.body.json = co_await std::move(parsing);
        parsed = true;
    } catch (const JsonParseException &) {
        parsed = false;
    }
    if (parsed) {
        decoding.body.isJson = true;
        co_return decoding.body;
    }
    co_return textBody(decoding.bytes);
}

} // namespace

XtreamHttpClient::XtreamHttpClient()
    : XtreamHttpClient(Options{})
{}

// m_options has to stay declared before m_client, because makeEngine reads the member.
XtreamHttpClient::XtreamHttpClient(Options options)
    : m_options(options)
    , m_client(makeEngine(m_options))
{}

// Here only retryDelay and clock are used from the options; the time-outs, the minimum receive
// rate and the redirect limit are set only on an engine built by makeEngine.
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
    // A URL that already has a query is extended: "p?u=1" with a=true gives "p?u=1&a=true", and
    // "p" gives "p?a=true".
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
}

XtreamResponseBody XtreamHttpClient::decodeResponse(HttpResponse response)
{
    BodyDecoding decoding = prepareBody(response);
    if (decoding.settled)
        return decoding.body;
    try {
        decoding.body.json = JsonDocument::parseInPlace(decoding.bytes);
    } catch (const JsonParseException &) {
        return textBody(decoding.bytes);
    }
    decoding.body.isJson = true;
    return decoding.body;
}

// An exception from getResponse passes straight through, so only a successful reply is decoded.
QCoro::Task<XtreamResponseBody> XtreamHttpClient::get(QString url, XtreamQueryParams params, HttpCancelToken cancel)
{
    QCoro::Task<HttpResponse> sending = getResponse(std::move(url), std::move(params), std::move(cancel));
    HttpResponse response = co_await std::move(sending);
    QCoro::Task<XtreamResponseBody> decoding = decodeBody(std::move(response));
    co_return co_await std::move(decoding);
}

QCoro::Task<HttpResponse> XtreamHttpClient::getResponse(QString url, XtreamQueryParams params, HttpCancelToken cancel)
{
    // Copies: the client may be destroyed while a request waits.
    const std::shared_ptr<HttpClient> client = m_client;
    const Options options = m_options;

    HttpRequest request;
    request.method = "GET";
    // The text is already percent-encoded; reading it as such keeps an escape like "%2B" from
    // being encoded a second time.
    request.url = QUrl::fromEncoded(buildUrl(url, params).toUtf8(), QUrl::TolerantMode);
    request.cancelToken = cancel;

    // Sends at most twice: the first pass may continue, the second returns or throws.
    for (int attempt = 1;; ++attempt) {
        std::optional<HttpFailureKind> failure;
        std::optional<int> status;
        std::optional<HttpResponse> response;
        try {
            auto sending = client->send(request);
            response = co_await std::move(sending);
        } catch (const HttpException &error) {
            // The failure is only noted here, because co_await is not allowed inside a catch
            // handler and the retry has to wait for its delay. Exceptions other than HttpException
            // leave the function unchanged.
            failure = error.kind();
            status = error.statusCode();
        }
        if (response)
            co_return std::move(*response);
        const bool timeout = *failure == HttpFailureKind::connectionTimeout || *failure == HttpFailureKind::sendTimeout
                             || *failure == HttpFailureKind::receiveTimeout;
        // From here on failure is set, since there was no response. A cancel before this test
        // prevents the delay and the retry; one during the delay is seen through the token carried
        // by the request.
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
        // The time-out test comes first, then 5xx. A 503 gives ServerErrorException, a 404 gives
        // NetworkException with status 404, and a lost connection gives NetworkException without a
        // status.
        if (*failure == HttpFailureKind::badResponse && status && *status >= 500 && *status <= 599)
            throw ServerErrorException(*status);
        throw NetworkException(*failure == HttpFailureKind::badResponse ? status : std::nullopt);
    }
}
