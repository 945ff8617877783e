/*
 * Fetches this device's playlist assignment over HTTP and turns each outcome it handles into a
 * DevicePlaylistResponse. fetchDevicePlaylist() runs the attempt loop, where an attempt leaves
 * either a reply or a Failure sorted by classify(). Transient outcomes are retried after a growing
 * delay. A final reply passes through decodeBody() and readReply(), while a final failure passes
 * through failureRecord(). A running call works on copies of the service's members, and dispose()
 * reaches it through the shared cancel token and the lifetime token.
 */
#include "features/provisioning/device_playlist_http.h"

#include "config/app_settings.h"
#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "features/provisioning/provisioning_json.h"
#include "features/provisioning/provisioning_log.h"
#include "features/provisioning/unanswered_hosts.h"
#include "platform/async/clock.h"
#include "platform/http/http_engine.h"
#include "platform/json/json_document.h"
#include "platform/log/debug_log.h"
#include "platform/system/secure_random.h"

#include <QStringDecoder>

namespace {

constexpr QStringView kDevicePlaylistTag = u"ApiService.fetchDevicePlaylist";

// What ended an attempt without a reply.
enum class FailureKind { timeout, socket, protocol, client, other };

struct Failure {
    FailureKind kind = FailureKind::other;
    QString text;
};

bool isRetryable(FailureKind kind) { return kind != FailureKind::other; }

// Statuses worth another attempt. Others, such as 401 or 404, are final answers and are read at
// once.
bool isRetryableStatus(int status)
{
    return status == 408 || status == 425 || status == 429 || (status >= 500 && status <= 599);
}

// Time-outs are tested first, whatever kind the exception reports. Certificate and bad-response
// failures share the client kind and so are retried; a kind not listed here becomes `other`, which
// ends the loop.
Failure classify(const HttpException &error)
{
    if (error.isTimeout())
        return {FailureKind::timeout, error.message()};
    switch (error.kind()) {
    case HttpFailureKind::connectionError: return {FailureKind::socket, error.message()};
    case HttpFailureKind::unknown: return {FailureKind::protocol, error.message()};
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::badResponse: return {FailureKind::client, error.message()};
    default: break;
    }
    return {FailureKind::other, error.message()};
}

// The empty string for `other` is never logged, because the loop calls this only after
// isRetryable() has accepted the kind.
QString retryLine(const Failure &failure)
{
    switch (failure.kind) {
    case FailureKind::timeout: return QStringLiteral("retrying after timeout");
    case FailureKind::socket: return QStringLiteral("retrying after socket error \"%1\"").arg(failure.text);
    case FailureKind::protocol: return QStringLiteral("retrying after HTTP exception \"%1\"").arg(failure.text);
    case FailureKind::client: return QStringLiteral("retrying after client exception \"%1\"").arg(failure.text);
    case FailureKind::other: break;
    }
    return QString();
}

// Builds the caller's message and a separate, shorter log line. `ok` stays false and the status
// stays empty, which is how callers tell a local failure from a server's answer.
DevicePlaylistResponse failureRecord(const Failure &failure, std::chrono::milliseconds timeout)
{
    DevicePlaylistResponse out;
    QString line;
    switch (failure.kind) {
    case FailureKind::timeout: {
        // Dividing by 1000.0 keeps fractions, and the 'g' format drops trailing zeros: 15000 ms
        // gives "15" and 1500 ms gives "1.5".
        const QString seconds = QString::number(timeout.count() / 1000.0, 'g', 6);
        out.message = QStringLiteral("Playlist request timed out after %1 seconds.").arg(seconds);
        line = QStringLiteral("timeout after %1s").arg(seconds);
        break;
    }
    case FailureKind::socket:
        out.message = QStringLiteral("Network error while fetching playlist: ") + failure.text;
        line = QStringLiteral("socket error: ") + failure.text;
        break;
    case FailureKind::protocol:
        out.message = QStringLiteral("HTTP error while fetching playlist: ") + failure.text;
        line = QStringLiteral("HTTP exception: ") + failure.text;
        break;
    case FailureKind::client:
        out.message = QStringLiteral("Client error while fetching playlist: ") + failure.text;
        line = QStringLiteral("client exception: ") + failure.text;
        break;
    case FailureKind::other:
        out.message = QStringLiteral("Unexpected playlist fetch error: ") + failure.text;
        line = QStringLiteral("unexpected error: ") + failure.text;
        break;
    }
    logDebug(kDevicePlaylistTag, oneLineForLog(line));
    return out;
}

// The named charset parameter of a content type, or none.
std::optional<QByteArray> charsetOf(QByteArrayView contentType)
{
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    // Starts at 1 because part 0 is the media type. For `text/html; Charset="utf-8"`, the name
    // matches in lower case and the quotes are stripped, giving utf-8. An empty value does not end
    // the search.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

// The body as text: by the charset its content type names; without one (or an unknown one) as
// UTF-8 for "application/json" and Latin-1 otherwise. Bytes that are not valid text set `error`.
QString decodeBody(const HttpResponse &response, QString &error)
{
    const QByteArray contentType = response.contentType();
    // charsetOf() only tells whether a charset is named; decodeHttpBody() works from the whole
    // content type. An unknown charset falls through to the media type rules below.
    if (charsetOf(contentType)) {
        const DecodedHttpBody decoded = decodeHttpBody(response.body, contentType);
        if (!decoded.unknownCharset) {
            if (decoded.hasInvalidBytes)
                error = QStringLiteral("the reply body is not valid %1 text").arg(decoded.charset);
            return decoded.text;
        }
    }
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/json") {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(response.body);
        if (utf8.hasError())
            error = QStringLiteral("the reply body is not valid utf-8 text");
        return text;
    }
    // Latin-1 maps every byte to a character, so this path cannot set `error`.
    return QString::fromLatin1(response.body);
}

DevicePlaylistResponse readReply(const HttpResponse &response, const QString &text)
{
    const int status = response.statusCode;
    // simdjson objects are views into the parsed document, so it has to stay in scope until the
    // fields have been copied out below.
    std::optional<JsonDocument> document;
    const QString trimmed = trimText(text);
    if (!trimmed.isEmpty()) {
        try {
            document = JsonDocument::parse(trimmed.toUtf8());
        } catch (const JsonParseException &) {
            // A body that is not JSON, such as an HTML error page, is not a failure: the response
            // still carries the status and default texts.
            document.reset();
        }
    }
    // Both stay empty when the body is blank, unparsable or not an object; `data` also stays empty
    // when that member is missing or is not an object.
    ProvisioningObject top;
    ProvisioningObject data;
    if (document && document->root().is_object()) {
        top = document->root().get_object().value_unsafe();
        const JsonLookup dataValue = (*top)["data"];
        if (dataValue.error() == simdjson::SUCCESS && dataValue.value_unsafe().is_object())
            data = dataValue.value_unsafe().get_object().value_unsafe();
    }

    DevicePlaylistResponse out;
    out.statusCode = status;
    // The body's own flag wins over the status: a 200 with ok set to false gives false. Without a
    // usable flag, 204 gives true and 404 gives false.
    out.ok = provisioningBool(provisioningMember(top, "ok")).value_or(status >= 200 && status <= 299);
    out.message = provisioningText(provisioningMember(top, "message"))
                      .value_or(status == 404 ? QStringLiteral("No playlist assigned for this device")
                                              : QStringLiteral("Playlist response received."));
    // The nested `data` object is preferred, and the top level is consulted only when it gives no
    // text. The same order holds for the EPG link.
    out.m3uUrl = provisioningText(provisioningMember(data, "m3u_url"));
    if (!out.m3uUrl)
        out.m3uUrl = provisioningText(provisioningMember(top, "m3u_url"));
    out.epgUrl = provisioningText(provisioningMember(data, "epg_url"));
    if (!out.epgUrl)
        out.epgUrl = provisioningText(provisioningMember(top, "epg_url"));
    out.requestId = provisioningText(provisioningMember(top, "request_id"));
    // The response header is only a substitute for an identifier missing from the body.
    if (!out.requestId) {
        const QString header = trimText(QString::fromUtf8(response.header("x-request-id").value_or(QByteArray())));
        if (!header.isEmpty())
            out.requestId = header;
    }
    return out;
}

} // namespace

bool DevicePlaylistResponse::hasM3uUrl() const { return m3uUrl && !trimText(*m3uUrl).isEmpty(); }

ApiService::ApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<SecureRandom> random,
                       std::optional<DevicePlaylistOptions> options, Clock *clock)
    : m_client(std::move(client))
    , m_random(std::move(random))
    , m_clock(clock)
{
    if (!m_client)
        m_client = std::make_shared<HttpEngine>(HttpEngineOptions{}, clock);
    if (!m_random)
        m_random = std::make_shared<SodiumSecureRandom>();
    // Given options replace the defaults as a whole: an empty base URL in them is not filled in
    // from the settings.
    if (options) {
        m_options = *options;
    } else {
        m_options.baseUrl = AppSettings::provisioningBaseUrl();
    }
    // requestPath() begins with a slash, so trailing ones are cut here to avoid a double slash in
    // the joined URL.
    while (m_options.baseUrl.endsWith(u'/'))
        m_options.baseUrl.chop(1);
    // At least one attempt, so that the loop always runs and leaves a reply or a failure behind.
    m_options.maxAttempts = qMax(1, m_options.maxAttempts);
}

ApiService::~ApiService() { dispose(); }

// The guard goes first, so a call resumed by the cancellation already sees the service as closed
// and does not retry. Resetting the client drops only this reference; a running call holds its
// own. The destructor comes here too, so this may run a second time after an explicit call.
void ApiService::dispose()
{
    m_guard.dispose();
    m_cancel.cancel();
    m_client.reset();
}

QCoro::Task<DevicePlaylistResponse> ApiService::fetchDevicePlaylist(QString token)
{
    const QString bearer = trimText(token);
    if (bearer.isEmpty()) {
        DevicePlaylistResponse out;
        out.message = QStringLiteral("Playback token is required.");
        co_return out;
    }
    // Everything the call needs is copied: the service may be disposed while it waits.
    const std::shared_ptr<HttpClient> client = m_client;
    const std::shared_ptr<SecureRandom> random = m_random;
    const DevicePlaylistOptions options = m_options;
    // Held by reference, not shared: a clock passed to the constructor must outlive every running
    // call.
    Clock &clock = m_clock ? *m_clock : Clock::instance();
    const HttpCancelToken cancel = m_cancel;
    const LifetimeToken alive = m_guard.token();
    // After dispose() there is no client left, so a late call gets a failure record instead of
    // reaching a null pointer.
    if (!client)
        co_return failureRecord({FailureKind::other, QStringLiteral("the service is closed")}, options.attemptTimeout);

    const QUrl url(options.baseUrl + requestPath());
    logDebug(kDevicePlaylistTag, QStringLiteral("GET ") + urlForLog(url));

    std::optional<HttpResponse> reply;
    std::optional<Failure> failure;
    for (int n = 0; n < options.maxAttempts; ++n) {
        // Built anew for each attempt, because send() is given the request by move.
        HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.headers = {
            {"Accept", "application/json"}, {"Authorization", "Bearer " + bearer.toUtf8()}, {"Connection", "close"}};
        request.totalTimeout = options.attemptTimeout;
        // Error statuses have to arrive as replies, not exceptions: the retry check below and
        // readReply() both work from the status code.
        request.acceptAnyStatus = true;
        request.sameOriginRedirectsOnly = true;
        request.cancelToken = cancel;
        // Clears the previous attempt's outcome, so a 503 from the first attempt cannot be
        // mistaken for the result of a second one that failed.
        reply.reset();
        failure.reset();
        try {
            auto send = client->send(std::move(request));
            reply = co_await std::move(send);
        } catch (const HttpException &error) {
            failure = classify(error);
        } catch (const std::exception &error) {
            failure = Failure{FailureKind::other, QString::fromUtf8(error.what())};
        }
        // The last attempt skips the retry checks, so a 503 received there is read as an ordinary
        // reply with its status and message.
        const bool last = n + 1 >= options.maxAttempts;
        // A reply that has already arrived when the service closes is kept and still returned.
        if (last || !alive.isAlive())
            break;
        QString reason;
        if (reply && isRetryableStatus(reply->statusCode))
            reason = QStringLiteral("retrying after HTTP %1").arg(reply->statusCode);
        else if (failure && isRetryable(failure->kind))
            reason = retryLine(*failure);
        else
            break;
        // With the default options the wait is 600 to 849 ms after the first attempt (n = 0) and
        // 1200 to 1449 ms after the second (n = 1). The random part keeps devices that failed
        // together from retrying in step.
        const auto delay = options.firstRetryDelay * (qint64(1) << n)
                           + std::chrono::milliseconds(random->uniform(options.jitterBound));
        // The number logged is that of the coming attempt: after the first one fails, n is 0 and
        // the line says 2/3.
        logDebug(kDevicePlaylistTag, oneLineForLog(QStringLiteral("%1 in %2ms (attempt %3/%4)")
                                                       .arg(reason)
                                                       .arg(delay.count())
                                                       .arg(n + 2)
                                                       .arg(options.maxAttempts)));
        auto wait = clock.delay(delay);
        co_await std::move(wait);
        // Closing during the wait replaces the earlier outcome, so a stale 503 or time-out is not
        // reported as the result. The kind `other` also keeps the host from being marked silent
        // below.
        if (!alive.isAlive() || cancel.isCancelled()) {
            failure = Failure{FailureKind::other, QStringLiteral("the service was closed")};
            reply.reset();
            break;
        }
    }

    if (!reply) {
        const Failure last = failure.value_or(Failure{});
        // Only the final attempt counts: time-outs followed by a reply of any status do not mark
        // the host. The registry is optional.
        if (last.kind == FailureKind::timeout && options.unansweredHosts)
            options.unansweredHosts->markSilent(url);
        co_return failureRecord(last, options.attemptTimeout);
    }

    logDebug(kDevicePlaylistTag, QStringLiteral("response status: %1").arg(reply->statusCode));
    QString decodeError;
    const QString text = decodeBody(*reply, decodeError);
    // Undecodable bytes discard the whole reply, so the caller gets a record without a status or a
    // playlist.
    if (!decodeError.isEmpty())
        co_return failureRecord({FailureKind::other, decodeError}, options.attemptTimeout);
    co_return readReply(*reply, text);
}
