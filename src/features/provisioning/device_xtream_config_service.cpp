/*
 * Turns the provisioning server's varied replies into one decision: managed with credentials,
 * manual, or retry later. fetchForCurrentDevice() collects device info, endpoints and token, then
 * hands its own copies to walk(), which tries the endpoints in order until parseResponse()
 * recognises an answer. Unrecognised replies and many failures move the walk on, and
 * finalDecision() answers when the list runs out. The JSON helpers return objects that point into
 * parsed documents, so the Keep list passed along must outlive every Object read from it.
 */
#include "features/provisioning/device_xtream_config_service.h"

#include "config/app_config.h"
#include "config/app_settings.h"
#include "core/api/api_client.h"
#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"
#include "features/provisioning/app_prefs.h"
#include "features/provisioning/device_identity_service.h"
#include "features/provisioning/provisioning_json.h"
#include "features/provisioning/provisioning_log.h"
#include "features/provisioning/unanswered_hosts.h"
#include "platform/http/http_engine.h"
#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"
#include "platform/log/debug_log.h"

#include <QSet>
#include <QUrl>

#include <vector>

namespace {

constexpr QStringView kDeviceConfigTag = u"DeviceXtreamConfigService";
const QString kNotAssigned = QStringLiteral("No managed Xtream credentials assigned for this device.");
const QString kRetryLater = QStringLiteral("Unable to load managed Xtream config right now. Please retry.");
const QString kLoaded = QStringLiteral("Device config loaded.");

// The order is the priority: walk() stops at the first path whose reply is recognised, so moving
// an entry changes which answer wins. The list is tried in full for one server before the next
// server's turn.
const char *const kPaths[] = {"/api/v1/device/xtream",        "/v1/device/xtream",       "/api/v1/device/playlist",
                              "/v1/device/playlist",          "/api/v1/device/config",   "/v1/device/config",
                              "/api/v1/device/xtream-config", "/v1/device/xtream-config"};

using Object = ProvisioningObject;

// Parsed texts stay alive while their elements are read.
using Keep = std::vector<JsonDocument>;

Object objectFromText(const QString &text, Keep &keep)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Malformed JSON counts as no object, so callers fall back to the HTTP status or the next key
    // instead of handling an exception. The copy put in keep holds the parsed data once the local
    // document is gone.
    try {
        JsonDocument document = JsonDocument::parse(trimmed.toUtf8());
        keep.push_back(document);
        if (document.root().is_object())
            return document.root().get_object().value_unsafe();
    } catch (const JsonParseException &) {}
    return std::nullopt;
}

// A JSON object as it is; a text holding one, decoded; anything else gives none.
Object asMap(const JsonLookup &lookup, Keep &keep)
{
    // Accepts both {"data":{"ok":true}} and {"data":"{\"ok\":true}"}. Arrays, numbers, booleans
    // and null give none.
    if (lookup.error() != simdjson::SUCCESS)
        return std::nullopt;
    const simdjson::dom::element value = lookup.value_unsafe();
    if (value.is_object())
        return value.get_object().value_unsafe();
    if (value.is_string())
        return objectFromText(jsonToQString(value.get_string().value_unsafe()), keep);
    return std::nullopt;
}

Object bodyObject(const HttpResponse &response, Keep &keep)
{
    // Reuses the JSON already parsed with the reply. The raw bytes are parsed when that is absent
    // or null; JSON of another kind, such as an array, gives none without a second attempt.
    if (response.json && !response.json->isNull()) {
        keep.push_back(*response.json);
        return asMap(JsonLookup(response.json->root()), keep);
    }
    return objectFromText(QString::fromUtf8(response.body), keep);
}

// Looked up in the object, then in its data object.
std::optional<QString> textIn(const Object &object, const Object &data, const char *key)
{
    // A blank text counts as missing, so {"message":"","data":{"message":"Hi"}} gives "Hi".
    if (auto text = provisioningText(provisioningMember(object, key)))
        return text;
    return provisioningText(provisioningMember(data, key));
}

Object mapIn(const Object &object, const Object &data, const char *key, Keep &keep)
{
    // A value that is not an object also falls through: with "error": false at the top, the error
    // object inside data is still found.
    if (auto found = asMap(provisioningMember(object, key), keep))
        return found;
    return asMap(provisioningMember(data, key), keep);
}

QString codeText(const std::optional<int> &status)
{
    return status ? QString::number(*status) : QStringLiteral("none");
}

// Credentials default to none, so that returns for the other statuses can leave them out; the
// managed returns in parseResponse() pass them.
DeviceXtreamConfigResult result(DeviceXtreamConfigStatus status, QString message, std::optional<int> statusCode,
                                std::optional<AuthCredentials> credentials = std::nullopt)
{
    DeviceXtreamConfigResult out;
    out.status = status;
    out.message = std::move(message);
    out.statusCode = statusCode;
    out.credentials = std::move(credentials);
    return out;
}

std::optional<AuthCredentials> parseXtreamCredentials(const Object &object)
{
    // Takes the first non-blank spelling of each field, so a blank server_url gives way to
    // base_url and then host. It is all or nothing: one missing part, or a set that fails
    // isValid() after normalising, gives none and not a partial login.
    if (!object)
        return std::nullopt;
    std::optional<QString> server = provisioningText(provisioningMember(object, "server_url"));
    if (!server)
        server = provisioningText(provisioningMember(object, "base_url"));
    if (!server)
        server = provisioningText(provisioningMember(object, "host"));
    std::optional<QString> user = provisioningText(provisioningMember(object, "username"));
    if (!user)
        user = provisioningText(provisioningMember(object, "user"));
    std::optional<QString> password = provisioningText(provisioningMember(object, "password"));
    if (!password)
        password = provisioningText(provisioningMember(object, "pass"));
    if (!server || !user || !password)
        return std::nullopt;
    const AuthCredentials credentials = AuthCredentials{*server, *user, *password}.normalized();
    if (!credentials.isValid())
        return std::nullopt;
    return credentials;
}

// The decision a reply makes, or none when it is not recognised.
std::optional<DeviceXtreamConfigResult> parseResponse(const Object &object, std::optional<int> status, Keep &keep)
{
    using S = DeviceXtreamConfigStatus;
    // Without a readable object the HTTP status alone decides. None means "not recognised" and
    // sends walk() on, for example after a 200 with an HTML page or a 429 with an empty body.
    if (!object) {
        // A transport failure has neither body nor status; walk() judges it by its failure kind
        // instead.
        if (!status)
            return std::nullopt;
        if (*status == 401 || *status == 403)
            return result(S::manual, kNotAssigned, status);
        if (*status == 404 || *status == 405)
            return std::nullopt;
        // This is a decision, so walk() ends here and does not try the remaining endpoints.
        if (*status >= 500)
            return result(S::retryableError, kRetryLater, status);
        return std::nullopt;
    }
    // May be none; lookups in it then report a missing field, so flat and nested replies share the
    // code below.
    const Object data = asMap(provisioningMember(object, "data"), keep);

    std::optional<QString> errorText;
    // Used as the message when the reply has none of its own: {"error":{"detail":"Expired"}} gives
    // "Expired".
    if (const Object error = mapIn(object, data, "error", keep)) {
        errorText = provisioningText(provisioningMember(error, "message"));
        if (!errorText)
            errorText = provisioningText(provisioningMember(error, "detail"));
        if (!errorText)
            errorText = provisioningText(provisioningMember(error, "error"));
    }
    std::optional<QString> mode = textIn(object, data, "xtream_mode");
    if (!mode)
        mode = textIn(object, data, "mode");
    if (mode)
        mode = lowerText(*mode);
    const QString message = textIn(object, data, "message").value_or(errorText.value_or(kLoaded));

    // The body's own flag outranks the HTTP status: a 200 with {"ok":false} is manual. The status
    // range is consulted when neither level holds a readable flag, so a 403 with
    // {"message":"Expired"} becomes manual with the text "Expired".
    std::optional<bool> ok = provisioningBool(provisioningMember(object, "ok"));
    if (!ok)
        ok = provisioningBool(provisioningMember(data, "ok"));
    if (!ok)
        ok = !status || (*status >= 200 && *status <= 299);
    if (!*ok)
        return result(S::manual, message, status);

    // The "credentials" key is read when no "xtream" object exists at either level; an incomplete
    // "xtream" object does not fall through to it.
    Object credentialsObject = mapIn(object, data, "xtream", keep);
    if (!credentialsObject)
        credentialsObject = mapIn(object, data, "credentials", keep);
    std::optional<AuthCredentials> credentials = parseXtreamCredentials(credentialsObject);

    // An absent mode compares unequal to both words and passes on to the checks below. A managed
    // mode without complete credentials becomes manual, which keeps the rule that a managed result
    // carries credentials.
    if (mode == u"managed") {
        if (credentials)
            return result(S::managed, message, status, credentials);
        return result(S::manual, message, status);
    }
    if (mode == u"manual")
        return result(S::manual, message, status);
    // Complete credentials are enough when the mode is absent or an unknown word.
    if (credentials)
        return result(S::managed, message, status, credentials);
    // A reply such as {"ok":true} says nothing about the assignment, so it is left undecided and
    // the next endpoint is asked. An unknown mode without credentials does count as an answer:
    // manual.
    if (!mode)
        return std::nullopt;
    return result(S::manual, message, status);
}

// "message" of the body object, else of its data object.
std::optional<QString> extractMessage(const std::optional<HttpResponse> &response)
{
    if (!response)
        return std::nullopt;
    // A local list is enough here, because the returned QString does not point into the parsed
    // document.
    Keep keep;
    const Object object = bodyObject(*response, keep);
    if (!object)
        return std::nullopt;
    if (auto text = provisioningText(provisioningMember(object, "message")))
        return text;
    return provisioningText(provisioningMember(asMap(provisioningMember(object, "data"), keep), "message"));
}

// Logs the status, code and message but leaves out the credentials. The message may be server
// text, hence oneLineForLog().
void logParsedResult(const DeviceXtreamConfigResult &decision)
{
    logDebug(kDeviceConfigTag, QStringLiteral("Parsed managed config result: status=")
                       + deviceXtreamConfigStatusName(decision.status) + QStringLiteral(", code=")
                       + codeText(decision.statusCode) + QStringLiteral(", message=")
                       + oneLineForLog(decision.message));
}

// Tells walk() whether another endpoint, or a later attempt, may succeed. A status of 500 or more
// qualifies whatever the failure kind; kinds not listed, such as a cancelled request, do not.
bool isRetryable(const HttpException &error)
{
    const std::optional<int> status = error.statusCode();
    if (status && *status >= 500)
        return true;
    switch (error.kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
    case HttpFailureKind::connectionError:
    case HttpFailureKind::unknown: return true;
    default: break;
    }
    return false;
}

// Everything one attempt needs, passed by value so that the coroutine frame owns it, engine
// included, while the request is suspended.
struct RequestSpec {
    std::shared_ptr<HttpEngine> engine;
    QString endpoint;
    QByteArray token;
    QByteArray postBody;
    std::chrono::milliseconds timeout{0};
};

HttpRequest buildRequest(const RequestSpec &spec, QByteArray method)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(spec.endpoint);
    request.headers = {{"Authorization", "Bearer " + spec.token}, {"Accept", "application/json"}};
    // Tests request.method because the method parameter has been moved from by now.
    if (request.method == "POST")
        request.body = spec.postBody;
    request.totalTimeout = spec.timeout;
    request.sameOriginRedirectsOnly = true;
    return request;
}

// A GET, repeated as a POST of the device body when the server answers 405.
QCoro::Task<HttpResponse> requestManagedConfig(RequestSpec spec)
{
    // C++ does not allow co_await inside a catch handler, so the handler just records the 405 and
    // the POST runs after it. A failure of the POST goes to the caller and takes the place of the
    // 405.
    bool notAllowed = false;
    try {
        auto get = spec.engine->send(buildRequest(spec, "GET"));
        co_return co_await std::move(get);
    } catch (const HttpException &error) {
        // A failure without a status compares unequal to 405 and is rethrown too.
        if (error.statusCode() != 405)
            throw;
        notAllowed = true;
    }
    Q_ASSERT(notAllowed);
    logDebug(kDeviceConfigTag, QStringLiteral("GET not allowed at ") + urlForLog(spec.endpoint)
                       + QStringLiteral(", retrying with POST for legacy compatibility."));
    auto post = spec.engine->send(buildRequest(spec, "POST"));
    co_return co_await std::move(post);
}

// The most recent attempt that threw. A reply that arrived but was not recognised does not replace
// it.
struct LastFailure {
    std::optional<int> status;
    std::optional<HttpResponse> response;
};

// Answers when the walk ends undecided. If no attempt failed, or the last failure had no status,
// the result is manual with the fixed text.
DeviceXtreamConfigResult finalDecision(const std::optional<LastFailure> &last)
{
    using S = DeviceXtreamConfigStatus;
    if (!last || !last->status)
        return result(S::manual, kNotAssigned, std::nullopt);
    const int status = *last->status;
    // A 429 with an empty body on each path ends here: parseResponse() leaves it undecided, and
    // extractMessage() finds no text, so the result is retryableError with kRetryLater.
    if (status >= 500 || status == 429)
        return result(S::retryableError, extractMessage(last->response).value_or(kRetryLater), status);
    if (status == 404)
        return result(S::manual, kNotAssigned, 404);
    return result(S::manual, extractMessage(last->response).value_or(kNotAssigned), status);
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle at the first suspension.
QCoro::Task<DeviceXtreamConfigResult> walk(std::shared_ptr<HttpEngine> engine, QStringList endpoints, QString token,
                                           QByteArray postBody, std::chrono::milliseconds timeout,
                                           std::shared_ptr<UnansweredHosts> silent)
{
    using S = DeviceXtreamConfigStatus;
    std::optional<LastFailure> lastFailure;
    // Without a shared set a private one still lets this walk skip the remaining paths of a server
    // that timed out.
    if (!silent)
        silent = std::make_shared<UnansweredHosts>();
    for (qsizetype i = 0; i < endpoints.size(); ++i) {
        const QString endpoint = endpoints.at(i);
        const bool isLast = i + 1 == endpoints.size();
        const QString shown = urlForLog(endpoint);
        // A server that let a request run out of time is not waited on again: its other paths
        // would only time out one after the other.
        if (silent->isSilent(QUrl(endpoint))) {
            logDebug(kDeviceConfigTag, QStringLiteral("Skipping ") + shown
                               + QStringLiteral(": the server did not answer an earlier request in time."));
            // The last candidate must answer here, or the loop would end in finalDecision(), which
            // can say manual. With one server whose first path times out, paths 2 to 7 are skipped
            // and path 8 returns retryableError, so the wait is one time-out and not eight.
            if (isLast)
                co_return result(S::retryableError, kRetryLater, std::nullopt);
            continue;
        }
        logDebug(kDeviceConfigTag, QStringLiteral("Requesting managed config: GET ") + shown);
        std::optional<HttpResponse> response;
        std::optional<HttpException> failure;
        try {
            RequestSpec spec{engine, endpoint, token.toUtf8(), postBody, timeout};
            auto request = requestManagedConfig(std::move(spec));
            response = co_await std::move(request);
        } catch (const HttpException &error) {
            // Copied out so that the handling below runs outside the handler. After the try block
            // exactly one of response and failure is set.
            failure = error;
        } catch (const std::exception &) {
            // An exception other than HttpException ends the walk at once; the remaining endpoints
            // are not tried.
            co_return result(S::retryableError, QStringLiteral("Unexpected error while loading managed Xtream config."),
                             std::nullopt);
        }

        // Must stay alive until parseResponse() has returned, since the objects it reads point
        // into these documents. One list per round frees them before the next request.
        Keep keep;
        if (response) {
            logDebug(kDeviceConfigTag, QStringLiteral("Response from ") + shown + QStringLiteral(" -> HTTP ")
                               + QString::number(response->statusCode));
            const std::optional<int> status = response->statusCode;
            if (auto decision = parseResponse(bodyObject(*response, keep), status, keep)) {
                logParsedResult(*decision);
                co_return *decision;
            }
            logDebug(kDeviceConfigTag, QStringLiteral("Unrecognized response schema from ") + shown
                               + QStringLiteral(", trying next endpoint."));
            // After the last endpoint this leaves the loop, and finalDecision() answers from an
            // earlier failure, if there was one.
            continue;
        }

        const std::optional<int> status = failure->statusCode();
        lastFailure = LastFailure{status, failure->response()};
        // Marked before any decision is made, so later paths of this server are skipped, as are
        // later walks that share the set.
        if (failure->isTimeout())
            silent->markSilent(QUrl(endpoint));
        logDebug(kDeviceConfigTag, QStringLiteral("Error from ") + shown + QStringLiteral(" -> HTTP ")
                           + (status ? QString::number(*status) : QStringLiteral("unknown")) + QStringLiteral(" (")
                           + httpFailureKindName(failure->kind()).toUpper() + QStringLiteral(") ")
                           + oneLineForLog(failure->message()));
        // Error replies can carry a JSON answer as well, so the body is examined before the status
        // and failure kind are judged.
        const Object object = failure->response() ? bodyObject(*failure->response(), keep) : Object();
        if (auto decision = parseResponse(object, status, keep)) {
            logParsedResult(*decision);
            co_return *decision;
        }
        // A missing path says nothing about the next one. On the last endpoint this test fails,
        // and the reply is left to the checks below and finalDecision().
        if (status && (*status == 404 || *status == 405) && !isLast) {
            logDebug(kDeviceConfigTag, QStringLiteral("Endpoint unavailable (%1) at ").arg(*status) + shown
                               + QStringLiteral(". Trying next candidate."));
            continue;
        }
        // With no candidate left, a temporary failure must be reported as retryable rather than as
        // an absent assignment.
        if (isRetryable(*failure)) {
            if (isLast)
                co_return result(S::retryableError, kRetryLater, status);
            logDebug(kDeviceConfigTag, QStringLiteral("Retryable network/server error at ") + shown
                               + QStringLiteral(". Trying next candidate endpoint."));
            continue;
        }
        // Reached when a 401 or 403 carries an object that claims ok but names neither a mode nor
        // usable credentials; parseResponse() has decided the other cases. Statuses such as 400 or
        // 429 pass by here and the loop goes on.
        if (status && (*status == 401 || *status == 403))
            co_return result(S::manual, extractMessage(failure->response()).value_or(kNotAssigned), status);
    }
    co_return finalDecision(lastFailure);
}

} // namespace

QString deviceXtreamConfigStatusName(DeviceXtreamConfigStatus status)
{
    // There is no default case, so compilers can warn when an enumerator is added without a name.
    switch (status) {
    case DeviceXtreamConfigStatus::managed: return QStringLiteral("managed");
    case DeviceXtreamConfigStatus::manual: return QStringLiteral("manual");
    case DeviceXtreamConfigStatus::retryableError: break;
    }
    return QStringLiteral("retryableError");
}

DeviceXtreamConfigService::DeviceXtreamConfigService(std::shared_ptr<DeviceIdentityService> identity,
                                                     std::shared_ptr<ApiClient> apiClient,
                                                     std::shared_ptr<AppPrefs> prefs,
                                                     std::optional<DeviceXtreamConfigOptions> options)
    : m_identity(std::move(identity))
    , m_apiClient(std::move(apiClient))
    , m_prefs(std::move(prefs))
{
    // Given options replace the defaults as a whole: an empty defaultBaseUrl in them is not filled
    // in from AppSettings.
    if (options) {
        m_options = *options;
    } else {
        m_options.defaultBaseUrl = AppSettings::provisioningBaseUrl();
    }
}

DeviceXtreamConfigService::~DeviceXtreamConfigService() = default;

// Reduces each base URL to its origin and appends the known paths. Bases that differ just in path,
// query or letter case count once: two spellings of one server give 8 endpoints, two servers give
// 16. Input order is kept.
QStringList DeviceXtreamConfigService::candidateEndpoints(const QStringList &baseUrls)
{
    QStringList bases;
    QSet<QString> seenBases;
    for (const QString &raw : baseUrls) {
        const QString normalized = normalizeBaseUrl(raw);
        if (normalized.isEmpty())
            continue;
        QUrl url(normalized);
        if (!url.isValid() || url.host().isEmpty() || url.scheme().isEmpty())
            continue;
        // The entries of kPaths start at the root, so a base ending in "/api" would otherwise
        // yield "/api/api/v1/...". User information in the base is kept, which is why endpoints
        // are logged through urlForLog().
        url.setPath(QString());
        url.setQuery(QString());
        url.setFragment(QString());
        const QString base = url.toString(QUrl::FullyEncoded);
        // Lower case serves the comparison alone; the endpoint keeps the spelling of the first
        // base seen.
        if (seenBases.contains(lowerText(base)))
            continue;
        seenBases.insert(lowerText(base));
        bases.append(base);
    }
    QStringList endpoints;
    QSet<QString> seen;
    for (const QString &base : bases) {
        for (const char *path : kPaths) {
            const QString endpoint = base + QLatin1String(path);
            if (seen.contains(lowerText(endpoint)))
                continue;
            seen.insert(lowerText(endpoint));
            endpoints.append(endpoint);
        }
    }
    return endpoints;
}

QCoro::Task<DeviceXtreamConfigResult> DeviceXtreamConfigService::fetchForCurrentDevice()
{
    // Copies: the service may go away while the walk waits.
    const auto identity = m_identity;
    const auto apiClient = m_apiClient;
    const auto prefs = m_prefs;
    const DeviceXtreamConfigOptions options = m_options;

    auto readInfo = identity->getClientInfo();
    const DeviceClientInfo info = co_await std::move(readInfo);
    // Order decides precedence: the address from the device info, then the configured one, then
    // the default from the options. Empty entries are dropped.
    const QStringList endpoints =
        candidateEndpoints({info.apiBaseUrl, AppConfig::apiBaseUrlOrEmpty(), options.defaultBaseUrl});
    if (endpoints.isEmpty()) {
        co_return result(DeviceXtreamConfigStatus::retryableError,
                         QStringLiteral("Managed Xtream service URL is not configured."), std::nullopt);
    }
    QStringList shown;
    for (const QString &endpoint : endpoints)
        shown.append(urlForLog(endpoint));
    logDebug(kDeviceConfigTag, QStringLiteral("Candidate endpoints: ") + shown.join(QStringLiteral(" | ")));

    auto readToken = prefs->getPlaybackToken();
    const std::optional<QString> token = co_await std::move(readToken);
    // Each request needs the token for its Authorization header, so without one the answer is
    // manual and no server is contacted.
    if (!token || trimText(*token).isEmpty()) {
        logDebug(kDeviceConfigTag, QStringLiteral("Missing playback token while fetching managed Xtream config."));
        co_return result(DeviceXtreamConfigStatus::manual, kNotAssigned, std::nullopt);
    }

    // Built once for all endpoints, but sent just to those that answer the GET with 405.
    JsonWriter body;
    body.beginObject().member(u"device_hash", info.deviceHash).member(u"package_id", info.packageId).endObject();
    auto run = walk(apiClient->httpClient(), endpoints, trimText(*token), body.toUtf8(), options.requestTimeout,
                    options.unansweredHosts);
    co_return co_await std::move(run);
}
