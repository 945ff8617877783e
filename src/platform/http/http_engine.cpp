/*
 * Sends HTTP requests through a QNetworkAccessManager as coroutines. sendOp() prepares the
 * request, runs the interceptors and loops over redirects, calling runHop() once for each URL.
 * runHop() starts one network reply and lets a HopWatch turn its signals and timers into phases
 * and at most one recorded failure. The engine and its running exchanges share one State, so an
 * exchange can still unwind after the engine is gone. The failures sendOp() detects leave through
 * raise(), which tells the interceptors before it throws.
 */
#include "platform/http/http_engine.h"

#include "platform/async/clock.h"
#include "platform/async/yield_to_event_loop.h"
#include "platform/json/json_document.h"

#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QSslError>

#include <algorithm>

using namespace std::chrono_literals;

// Owned jointly by the engine and the coroutines of its running exchanges; the last of them to let
// go destroys the network manager.
struct HttpEngine::State {
    HttpEngineOptions options;
    Clock *clock = nullptr;
    std::unique_ptr<QNetworkAccessManager> network;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
    // Replies whose runHop() has not ended yet. The engine's destructor aborts them, so each way
    // out of runHop() must remove its own.
    QSet<QNetworkReply *> active;

    Clock &clk() const { return clock ? *clock : Clock::instance(); }

    // The last exchange can end inside a signal of one of the manager's replies: delete later.
    ~State()
    {
        if (network) {
            network.release()->deleteLater();
        }
    }
};

namespace {

using State = HttpEngine::State;

// Moves forward only: connecting, then sending if there is a body, then receiving, then done. The
// phase decides which timer runs and how an expired total limit is reported.
enum class Phase { connecting, sending, receiving, done };

// A value of zero turns the limit off. The floor needs both of its values to be above zero.
struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0};
    // The floor of a body's pace: at least `floorBytes` per `floorWindow` while receiving.
    qint64 floorBytes = 0;
    std::chrono::milliseconds floorWindow{0};
};

// What one hop needs. sendOp() keeps a single instance and edits it at each redirect, so dropped
// headers stay dropped, while the deadline stays fixed for the whole chain.
struct HopInput {
    QUrl url;
    QByteArray method;
    HttpHeaders headers;
    QByteArray body;
    Timeouts timeouts;
    qint64 deadlineMs = -1; // clock time at which the whole exchange times out
};

// A response and a failure can both be set, for example when the connection breaks after the
// status line; sendOp() then attaches the partial response to the exception.
struct HopOutcome {
    bool hasResponse = false;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    std::optional<HttpFailureKind> failure;
    QString message;
    bool totalTimeout = false;
};

// Follows one reply through its phases and owns its timers. Shared with the signal handlers and
// timer callbacks; every timer callback holds it weakly.
struct HopWatch : std::enable_shared_from_this<HopWatch> {
    // Becomes null when the manager deletes the reply, which can happen while runHop() is
    // suspended.
    QPointer<QNetworkReply> reply;
    // The engine's own clock, or none: then the installed clock at each step, never one kept from
    // an earlier step (an installed clock may go away while the exchange runs).
    Clock *clock = nullptr;
    Timeouts timeouts;
    bool hasBody = false;
    Phase phase = Phase::connecting;
    // The first failure wins; fail() ignores later ones.
    std::optional<HttpFailureKind> failure;
    bool totalTimeout = false;
    bool sawSslErrors = false;
    TimerHandle connectTimer;
    TimerHandle sendTimer;
    TimerHandle receiveTimer;
    TimerHandle totalTimer;
    TimerHandle floorTimer;
    // Progress as reported by downloadProgress, not the size of `body`, which lags behind while
    // slices are still buffered.
    qint64 receivedBytes = 0;
    qint64 windowStartBytes = 0;
    // The body as it arrives, a slice per turn of the event loop, so that no turn copies a
    // large reply at once.
    QByteArray body;

    // Reads at most one slice; true while more is buffered.
    bool readSlice()
    {
        constexpr qint64 kSlice = qint64(256) << 10;
        if (!reply || !reply->isOpen())
            return false;
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return false;
        if (body.isEmpty()) {
            // Room for the announced length (bounded: the header is the server's word) and the
            // JSON parser's padding, so that a JSON body is parsed where it lies.
            constexpr qint64 kMaxReserved = qint64(64) << 20;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > available)
                body.reserve(qsizetype(std::min(announced, kMaxReserved) + qint64(simdjson::SIMDJSON_PADDING)));
        }
        // With 1 MiB buffered this takes 256 KiB and the method returns true, as 768 KiB are left.
        const qint64 take = std::min(available, kSlice);
        const qsizetype at = body.size();
        body.resize(at + qsizetype(take));
        const qint64 read = reply->read(body.data() + at, take);
        // Cuts off the part that read() did not fill; an error result of -1 counts as nothing
        // read.
        body.resize(at + qsizetype(std::max<qint64>(read, 0)));
        return read > 0 && reply->bytesAvailable() > 0;
    }

    [[nodiscard]] Clock &clk() const { return clock ? *clock : Clock::instance(); }

    // Starts a timer that fails the exchange with `kind`. The weak pointer lets a late callback
    // find the watch gone and do nothing.
    TimerHandle after(std::chrono::milliseconds delay, HttpFailureKind kind)
    {
        std::weak_ptr<HopWatch> weak = weak_from_this();
        return clk().singleShot(delay, [weak, kind] {
            if (auto self = weak.lock()) {
                self->fail(kind);
            }
        });
    }

    void fail(HttpFailureKind kind)
    {
        if (failure || phase == Phase::done) {
            return;
        }
        // Recorded before the abort, because abort() can emit finished at once and resume
        // runHop(), which reads this field.
        failure = kind;
        stopTimers();
        if (reply) {
            reply->abort();
        }
    }

    // Called when the total limit expires. The kind names the phase the exchange was stuck in, so
    // a limit that ends during the upload reports sendTimeout, with `totalTimeout` set beside it.
    void failByPhase()
    {
        if (failure || phase == Phase::done) {
            return;
        }
        // Must be set before fail(), whose abort may already let runHop() copy the result.
        totalTimeout = true;
        fail(phase == Phase::connecting ? HttpFailureKind::connectionTimeout
             : phase == Phase::sending  ? HttpFailureKind::sendTimeout
                                        : HttpFailureKind::receiveTimeout);
    }

    void stopTimers()
    {
        connectTimer.cancel();
        sendTimer.cancel();
        receiveTimer.cancel();
        totalTimer.cancel();
        floorTimer.cancel();
    }

    // The connect limit starts anew for each hop, while the total timer gets only what is left of
    // the shared deadline.
    void start(qint64 deadlineMs)
    {
        if (timeouts.connect > 0ms) {
            connectTimer = after(timeouts.connect, HttpFailureKind::connectionTimeout);
        }
        if (deadlineMs >= 0) {
            Clock &now = clk();
            // With a deadline of 30000 and a clock at 12000, 18000 ms remain. A deadline already
            // past gives a timer of zero rather than a negative delay.
            const auto remaining = std::chrono::milliseconds(std::max<qint64>(0, deadlineMs - now.nowMs()));
            std::weak_ptr<HopWatch> weak = weak_from_this();
            totalTimer = now.singleShot(remaining, [weak] {
                if (auto self = weak.lock()) {
                    self->failByPhase();
                }
            });
        }
    }

    // Several signals lead here and any of them proves that the connection stands; only the first
    // one has an effect.
    void connected()
    {
        if (phase != Phase::connecting) {
            return;
        }
        connectTimer.cancel();
        if (hasBody) {
            phase = Phase::sending;
            restartSend();
        } else {
            startReceiving();
        }
    }

    // Restarted at each upload step, so the limit applies to a stall and not to the length of the
    // whole upload.
    void restartSend()
    {
        sendTimer.cancel();
        if (timeouts.send > 0ms) {
            sendTimer = after(timeouts.send, HttpFailureKind::sendTimeout);
        }
    }

    // Entered when the upload is complete, when there is no body to send, or when reply data
    // arrives early. The check keeps a repeated call from disturbing a running phase.
    void startReceiving()
    {
        if (phase == Phase::receiving || phase == Phase::done) {
            return;
        }
        phase = Phase::receiving;
        sendTimer.cancel();
        restartReceive();
    }

    // A reply that keeps dripping a few bytes never meets the receive time-out: from its first
    // body byte on, each window must bring the floor's bytes.
    void startFloorWindow()
    {
        if (timeouts.floorBytes <= 0 || timeouts.floorWindow <= 0ms) {
            return;
        }
        windowStartBytes = receivedBytes;
        std::weak_ptr<HopWatch> weak = weak_from_this();
        floorTimer = clk().singleShot(timeouts.floorWindow, [weak] {
            if (auto self = weak.lock()) {
                if (self->phase != Phase::receiving) {
                    return;
                }
                // With a floor of 1000 bytes and 5000 received at the start, the window fails
                // below 6000. Otherwise the next window starts from the new count.
                if (self->receivedBytes - self->windowStartBytes < self->timeouts.floorBytes) {
                    self->fail(HttpFailureKind::receiveTimeout);
                } else {
                    self->startFloorWindow();
                }
            }
        });
    }

    // Each sign of reply data restarts this timer, so it measures silence between arrivals; the
    // floor window covers slow but steady trickles.
    void restartReceive()
    {
        receiveTimer.cancel();
        if (timeouts.receive > 0ms) {
            receiveTimer = after(timeouts.receive, HttpFailureKind::receiveTimeout);
        }
    }

    // Progress of zero bytes is ignored: it proves neither a connection nor a body on its way.
    void uploaded(qint64 sent, qint64 total)
    {
        if (!hasBody || sent <= 0) {
            return;
        }
        connected();
        if (phase != Phase::sending) {
            return;
        }
        // The total must be known and reached; until then each step just renews the send timer.
        if (total > 0 && sent >= total) {
            startReceiving();
        } else {
            restartSend();
        }
    }

    // Called with a byte count for body progress and with the default of -1 when only the headers
    // changed.
    void received(qint64 bytes = -1)
    {
        if (bytes >= 0) {
            // Keeps the count from going backwards, which would distort the floor window's
            // difference.
            receivedBytes = std::max(receivedBytes, bytes);
        }
        // Reply data implies a connection, so the connecting phase ends here even if no earlier
        // signal ended it.
        connected();
        if (receivedBytes > 0 && !floorTimer.isActive() && phase != Phase::done && !failure) {
            startFloorWindow();
        }
        if (phase == Phase::sending) {
            startReceiving(); // the server answers before taking the whole body
        } else if (phase == Phase::receiving) {
            restartReceive();
        }
    }
};

QString errorName(QNetworkReply::NetworkError error)
{
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

// Tells error codes that merely mirror an HTTP status from real transport failures. A 404, for
// example, arrives as ContentNotFoundError (203) and must reach the caller as a response.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    // Qt reports a 400 reply as ProtocolInvalidOperationError.
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
           || error == QNetworkReply::ProtocolInvalidOperationError;
}

HttpFailureKind transportKind(QNetworkReply::NetworkError error, bool sawSslErrors)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError: return HttpFailureKind::connectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError: return HttpFailureKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        // A failed handshake counts as a certificate problem only if sslErrors was emitted before
        // it.
        return sawSslErrors ? HttpFailureKind::badCertificate : HttpFailureKind::connectionError;
    // Also the result when the engine's destructor aborts a reply, since no failure is recorded in
    // the watch then.
    case QNetworkReply::OperationCanceledError: return HttpFailureKind::cancelled;
    default: return HttpFailureKind::unknown;
    }
}

QString failureMessage(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout: return QStringLiteral("The connection timed out");
    case HttpFailureKind::sendTimeout: return QStringLiteral("Sending the request timed out");
    case HttpFailureKind::receiveTimeout: return QStringLiteral("Receiving the reply timed out");
    case HttpFailureKind::cancelled: return QStringLiteral("The request was cancelled");
    default: break;
    }
    // The remaining kinds have no text here; the callers that produce them supply their own.
    return {};
}

// Runs one request and reply without following redirects. Network trouble is returned in the
// outcome rather than thrown, so that sendOp() can report it in one place. Arguments are taken by
// value because the coroutine outlives the call.
QCoro::Task<HopOutcome> runHop(std::shared_ptr<State> state, HopInput in, HttpCancelToken token)
{
    QNetworkRequest request(in.url);
    if (!state->options.extraCaCertificates.isEmpty()) {
        // Starts from the default configuration, so the extra certificates add to the usual
        // authorities instead of replacing them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(state->options.extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    // Redirects come back as ordinary replies for sendOp() to judge. Manual cookie handling keeps
    // Qt from adding or storing cookies, and AlwaysNetwork bypasses its cache.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Turns off Qt's own transfer limit; the timers of the watch do that work and can tell the
    // phases apart.
    request.setTransferTimeout(0);
    for (const auto &header : in.headers) {
        request.setRawHeader(header.first, header.second);
    }

    // A GET with a body also goes through sendCustomRequest(), since this get() call takes none.
    QNetworkReply *reply = in.body.isEmpty() && in.method == "GET"
                               ? state->network->get(request)
                               : state->network->sendCustomRequest(request, in.method, in.body);
    state->active.insert(reply);

    auto watch = std::make_shared<HopWatch>();
    watch->reply = reply;
    watch->clock = state->clock;
    watch->timeouts = in.timeouts;
    watch->hasBody = !in.body.isEmpty();
    // The handlers carry this raw pointer, which is valid only while this coroutine holds `watch`;
    // they are disconnected before it ends.
    HopWatch *w = watch.get();
    // Handlers have the reply as context: they stop with it.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [w] { w->connected(); });
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [w] { w->connected(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [w](qint64 sent, qint64 total) { w->uploaded(sent, total); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [w] { w->received(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [w](qint64 bytes, qint64) { w->received(bytes); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [w] { w->readSlice(); });
    // TLS errors are recorded, never ignored: the handshake then fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [w](const QList<QSslError> &) { w->sawSslErrors = true; });
    watch->start(in.deadlineMs);
    std::weak_ptr<HopWatch> weakWatch = watch;
    // Holds the watch weakly, so a token that lives longer than the hop does not keep it alive.
    const int subscription = token.subscribe([weakWatch] {
        if (auto self = weakWatch.lock()) {
            self->fail(HttpFailureKind::cancelled);
        }
    });

    co_await qCoro(reply).waitForFinished();

    // From here on neither the token nor a timer can change the outcome, although the loop below
    // gives the event loop turns in which they could have fired.
    token.unsubscribe(subscription);
    watch->stopTimers();
    watch->phase = Phase::done;
    // The rest of the body, still buffered, a slice per turn. A reply aborted meanwhile (its
    // engine destroyed) ends the exchange as cancelled rather than with a cut body.
    bool drained = true;
    while (watch->readSlice()) {
        QCoro::Task<> yielding = yieldToEventLoop(state->clk());
        co_await std::move(yielding);
        if (!watch->reply || !watch->reply->isOpen()) {
            drained = false;
            break;
        }
    }
    if (!watch->reply) {
        // Deleted with its manager: nothing more to read from it.
        state->active.remove(reply);
        HopOutcome gone;
        gone.failure = HttpFailureKind::cancelled;
        gone.message = failureMessage(HttpFailureKind::cancelled);
        co_return gone;
    }

    HopOutcome out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Stays false when the exchange broke before a status line arrived.
    out.hasResponse = status.isValid() && status.toInt() > 0;
    out.status = status.toInt();
    out.headers = reply->rawHeaderPairs();
    out.body = std::move(watch->body);
    const QNetworkReply::NetworkError error = reply->error();
    if (!drained) {
        out.failure = HttpFailureKind::cancelled;
        out.message = failureMessage(HttpFailureKind::cancelled);
    } else if (watch->failure) {
        out.failure = watch->failure;
        out.totalTimeout = watch->totalTimeout;
        out.message = failureMessage(*out.failure);
        if (out.totalTimeout) {
            out.message = QStringLiteral("The exchange did not complete in time");
        }
    } else if (error != QNetworkReply::NoError && !(out.hasResponse && isHttpStatusError(error))) {
        out.failure = transportKind(error, watch->sawSslErrors);
        out.message = QStringLiteral("Network failure (%1)").arg(errorName(error));
    }
    state->active.remove(reply);
    // The reply lives on until the event loop deletes it, while the watch ends with this
    // coroutine; a later signal would otherwise reach a dangling pointer.
    reply->disconnect();
    reply->deleteLater();
    co_return out;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) {
        return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

QUrl resolveUrl(const QString &baseUrl, const QUrl &url)
{
    if (!url.isRelative() || baseUrl.isEmpty()) {
        return url;
    }
    QByteArray base = QUrl(baseUrl).toEncoded();
    while (base.endsWith('/')) {
        base.chop(1);
    }
    QByteArray path = url.toEncoded();
    if (!path.startsWith('/')) {
        path.prepend('/');
    }
    return QUrl::fromEncoded(base + path);
}

// Starts from a copy of the defaults and sets the request's headers over them one by one, so the
// engine's options are not changed.
HttpHeaders mergeHeaders(const HttpHeaders &defaults, const HttpHeaders &overrides)
{
    HttpHeaders merged = defaults;
    for (const auto &header : overrides) {
        setHttpHeader(merged, header.first, header.second);
    }
    return merged;
}

// Each hook has its own try block, so one that throws does not keep the next interceptors from
// running.
template <typename Hook>
void runInterceptors(const std::vector<std::shared_ptr<HttpInterceptor>> &interceptors, Hook hook)
{
    for (const auto &interceptor : interceptors) {
        try {
            hook(*interceptor);
        } catch (...) {
            // a diagnostic hook never changes the outcome
        }
    }
}

// Observers hear of the error before it is thrown. Inside sendOp() the exception ends the
// coroutine and surfaces where its task is awaited.
[[noreturn]] void raise(const std::shared_ptr<State> &state, const HttpRequest &request, HttpException error)
{
    runInterceptors(state->interceptors, [&](HttpInterceptor &i) { i.onError(request, error); });
    throw error;
}

// Holds the state by value, which keeps `options` below valid across suspensions even if the
// engine is destroyed meanwhile.
QCoro::Task<HttpResponse> sendOp(std::shared_ptr<State> state, HttpRequest request)
{
    const HttpEngineOptions &options = state->options;
    // Interceptors see the request as it will be sent: absolute URL, default headers merged.
    request.url = resolveUrl(options.baseUrl, request.url);
    request.method = request.method.toUpper();
    request.headers = mergeHeaders(options.defaultHeaders, request.headers);
    // Runs before anything is derived from the request, so changes to its URL, headers or time
    // limits take effect. Redirect hops do not run it again.
    runInterceptors(state->interceptors, [&](HttpInterceptor &i) { i.onRequest(request); });

    HopInput hop;
    hop.url = request.url;
    hop.method = request.method;
    hop.headers = request.headers;
    hop.body = request.body;
    // A limit set on the request replaces the engine's, even when it is zero; an unset one falls
    // back to the engine's.
    hop.timeouts.connect = request.connectTimeout.value_or(options.connectTimeout);
    hop.timeouts.send = request.sendTimeout.value_or(options.sendTimeout);
    hop.timeouts.receive = request.receiveTimeout.value_or(options.receiveTimeout);
    hop.timeouts.floorBytes = options.minReceiveBytes;
    hop.timeouts.floorWindow = options.minReceiveWindow;
    const std::chrono::milliseconds total = request.totalTimeout.value_or(options.totalTimeout);
    if (total > 0ms) {
        // Fixed once as a point in time: if the first hop takes 4 s of a 10 s limit, the next one
        // has 6 s left.
        hop.deadlineMs = state->clk().nowMs() + total.count();
    }
    // The origin of the first request, kept apart from hop.url, which moves with each redirect.
    const QUrl origin = hop.url;

    if (!hop.url.isValid() || hop.url.isRelative()) {
        raise(state, request,
              HttpException(HttpFailureKind::unknown, QStringLiteral("The request URL is not valid"), hop.url));
    }

    HopOutcome out;
    int redirects = 0;
    for (;;) {
        // Checked before each hop, so a token cancelled between two hops stops the next one before
        // it is sent.
        if (request.cancelToken.isCancelled()) {
            raise(state, request,
                  HttpException(HttpFailureKind::cancelled, failureMessage(HttpFailureKind::cancelled), hop.url));
        }
        out = co_await runHop(state, hop, request.cancelToken);
        if (out.failure || !options.followRedirects || !isRedirectStatus(out.status)) {
            break;
        }
        const std::optional<QByteArray> location = httpHeaderValue(out.headers, "location");
        // A redirect status without a target cannot be followed and is handled below as the final
        // reply.
        if (!location || location->trimmed().isEmpty()) {
            break;
        }
        // A relative target is resolved against the current hop, not against the first URL or the
        // configured base.
        const QUrl next = hop.url.resolved(QUrl::fromEncoded(location->trimmed()));
        QString refusal;
        const QString nextScheme = next.scheme().toLower();
        // Counts before comparing: with a maximum of 5 the sixth redirect is refused, and with 0
        // the first one.
        if (++redirects > options.maxRedirects) {
            refusal = QStringLiteral("Too many redirects (more than %1)").arg(options.maxRedirects);
        } else if (!next.isValid() || (nextScheme != QLatin1String("http") && nextScheme != QLatin1String("https"))) {
            refusal = QStringLiteral("Redirect to an unsupported location refused");
        } else if (hop.url.scheme().toLower() == QLatin1String("https") && nextScheme == QLatin1String("http")) {
            refusal = QStringLiteral("Redirect from https to http refused");
        } else if (!sameOrigin(origin, next) && request.sameOriginRedirectsOnly) {
            refusal = QStringLiteral("Redirect to another origin refused");
        }
        if (!refusal.isEmpty()) {
            // The refused redirect travels with the exception, so the caller can still read its
            // status and headers.
            HttpResponse redirectResponse;
            redirectResponse.statusCode = out.status;
            redirectResponse.headers = out.headers;
            redirectResponse.body = out.body;
            redirectResponse.url = hop.url;
            raise(state, request, HttpException(HttpFailureKind::unknown, refusal, hop.url, redirectResponse));
        }
        // Compares neighbouring hops. Once removed, the headers are not restored, even if a later
        // redirect leads back to the first origin.
        if (!sameOrigin(hop.url, next)) {
            // Credentials meant for one origin are not handed to another.
            removeHttpHeader(hop.headers, "authorization");
            removeHttpHeader(hop.headers, "cookie");
        }
        // These cases go on as a GET without a body, so the headers describing the body go too. A
        // 307 or 308 repeats the method and body unchanged.
        if (out.status == 303 || ((out.status == 301 || out.status == 302) && hop.method == "POST")) {
            hop.method = "GET";
            hop.body.clear();
            removeHttpHeader(hop.headers, "content-type");
            removeHttpHeader(hop.headers, "content-length");
        }
        hop.url = next;
    }

    // Built before the failure check so that an exception can carry whatever part of the reply
    // arrived.
    std::optional<HttpResponse> response;
    if (out.hasResponse) {
        response.emplace();
        response->statusCode = out.status;
        response->headers = out.headers;
        response->body = out.body;
        response->url = hop.url;
    }
    if (out.failure) {
        HttpException error(*out.failure, out.message, hop.url, response);
        error.setTotalTimeout(out.totalTimeout);
        raise(state, request, std::move(error));
    }
    if (!response) {
        raise(state, request, HttpException(HttpFailureKind::unknown, QStringLiteral("No reply"), hop.url));
    }

    // Decoding comes before the status check, so a badResponse exception carries the parsed error
    // body. It also means that invalid JSON fails the request even when any status is accepted.
    if (options.decodeJson && isJsonContentType(response->contentType()) && !response->body.isEmpty()) {
        // Only a positive length is passed on; a missing, zero or unreadable header becomes -1.
        const qint64 declared = response->header("content-length").value_or(QByteArray("-1")).toLongLong();
        try {
            response->json = co_await JsonDocument::parseAsync(response->body, declared > 0 ? declared : -1);
        } catch (const JsonParseException &) {
            raise(state, request,
                  HttpException(HttpFailureKind::unknown, QStringLiteral("The reply is not valid JSON"), hop.url,
                                response));
        }
    }
    if (!request.acceptAnyStatus && (response->statusCode < 200 || response->statusCode > 299)) {
        raise(state, request,
              HttpException(HttpFailureKind::badResponse,
                            QStringLiteral("The server answered with status %1").arg(response->statusCode), hop.url,
                            response));
    }
    // Reached only by exchanges that succeed, so for one request onResponse and onError exclude
    // each other.
    runInterceptors(state->interceptors, [&](HttpInterceptor &i) { i.onResponse(request, *response); });
    co_return std::move(*response);
}

} // namespace

HttpEngine::HttpEngine(HttpEngineOptions options, Clock *clock)
    : m_state(std::make_shared<State>())
{
    // A null clock is kept as null, so the installed clock is looked up at each use instead of
    // being fixed here.
    m_state->options = std::move(options);
    m_state->clock = clock;
    m_state->network = std::make_unique<QNetworkAccessManager>();
    m_state->network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpEngine::~HttpEngine()
{
    // Running exchanges hold the state; abort them so that their awaiters fail now.
    const auto active = m_state->active;
    for (QNetworkReply *reply : active) {
        reply->abort();
    }
}

// Hands over a share of the state instead of `this`, so the exchange does not depend on the
// engine's lifetime.
QCoro::Task<HttpResponse> HttpEngine::send(HttpRequest request) { return sendOp(m_state, std::move(request)); }

const HttpEngineOptions &HttpEngine::options() const { return m_state->options; }

// Affects requests sent from now on; those under way have already resolved their URL.
void HttpEngine::setBaseUrl(const QString &baseUrl) { m_state->options.baseUrl = baseUrl; }

void HttpEngine::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    // The list is shared with running exchanges, so a new interceptor may see the end of a request
    // whose onRequest it never got.
    m_state->interceptors.push_back(std::move(interceptor));
}
