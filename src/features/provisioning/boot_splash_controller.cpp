/*
 * Decides at start-up whether the app opens on the stored server playlist or at the auth gate.
 * start() launches runBootFlow(), which awaits decide() and hands its result to navigate(), where
 * the route is recorded and announced. decide() reads the token through AppPrefs, asks ApiService
 * for the playlist, and finishes saving or clearing the stored URL before it returns, so a
 * listener to routeChosen finds the store already up to date. A lifetime token guards the one step
 * after the await that touches this object.
 */
#include "features/provisioning/boot_splash_controller.h"

#include "core/utils/text_utils.h"
#include "features/provisioning/app_prefs.h"
#include "features/provisioning/device_playlist_http.h"
#include "features/provisioning/provisioning_log.h"
#include "platform/log/debug_log.h"

#include <QUrl>

namespace {
constexpr QStringView kBootTag = u"Boot";
}

BootSplashController::BootSplashController(std::shared_ptr<AppPrefs> prefs, std::shared_ptr<ApiService> apiService,
                                           QObject *parent)
    : QObject(parent)
    , m_prefs(std::move(prefs))
    , m_apiService(std::move(apiService))
{
    // Only a service made here is marked as owned and disposed in the destructor; one passed in
    // may have other users and stays open.
    if (!m_apiService) {
        m_apiService = std::make_shared<ApiService>();
        m_ownsApiService = true;
    }
}

BootSplashController::~BootSplashController()
{
    if (m_ownsApiService)
        m_apiService->dispose();
}

bool BootSplashController::isStorablePlaylistUrl(const QString &url)
{
    // Tolerant: panels hand out links with raw spaces and other unencoded bytes (a password as
    // typed); the playlist download encodes them. The scheme and the host are still checked.
    const QUrl parsed(trimText(url), QUrl::TolerantMode);
    // The scheme is compared in lower case, so "HTTP" passes. A link with a web scheme but no host
    // is refused, as is text with no scheme at all.
    const QString scheme = lowerText(parsed.scheme());
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

void BootSplashController::start()
{
    if (m_started)
        return;
    m_started = true;
    // The object is passed as a parameter, not captured: a parameter is copied into the coroutine
    // frame, while captures would die with the temporary lambda at the end of this statement.
    // Nobody awaits this task, so exceptions rethrown by runBootFlow() have to end here.
    [](BootSplashController *self) -> QCoro::Task<> {
        try {
            auto flow = self->runBootFlow();
            co_await std::move(flow);
        } catch (const std::exception &error) {
            // A failing preferences store: the auth gate still opens (when this object lives).
            logDebug(kBootTag, QStringLiteral("boot flow failed: ") + oneLineForLog(QString::fromUtf8(error.what())));
        }
    }(this);
}

void BootSplashController::navigate(BootRoute route)
{
    // runBootFlow() can also be called without start(), so the single announcement is enforced
    // here and not by m_started.
    if (m_hasNavigated)
        return;
    // Both fields are set before the signal, because slots and property bindings read them while
    // it is being emitted.
    m_hasNavigated = true;
    m_route = route;
    emit routeChosen(route == BootRoute::serverPlaylist);
}

QCoro::Task<BootRoute> BootSplashController::runBootFlow()
{
    // Taken before the first suspension, since this object may be destroyed while decide() waits.
    const LifetimeToken alive = m_guard.token();
    BootRoute route = BootRoute::fallback;
    std::exception_ptr error;
    try {
        auto flow = decide(m_prefs, m_apiService);
        route = co_await std::move(flow);
    } catch (...) {
        // Whatever went wrong, the screen is not left waiting: the auth gate opens.
        error = std::current_exception();
        route = BootRoute::fallback;
    }
    // Navigation comes before the rethrow, so a store failure still opens the auth gate and an
    // awaiting caller still receives the exception.
    if (alive.isAlive())
        navigate(route);
    if (error)
        std::rethrow_exception(error);
    co_return route;
}

QCoro::Task<BootRoute> BootSplashController::decide(std::shared_ptr<AppPrefs> prefs, std::shared_ptr<ApiService> api)
{
    auto readToken = prefs->getPlaybackToken();
    const std::optional<QString> token = co_await std::move(readToken);
    logDebug(kBootTag, QStringLiteral("startup state: tokenExists=")
                           + (token ? QStringLiteral("true") : QStringLiteral("false")));
    // Without a token no request is made, and the stored server playlist is left untouched.
    if (!token)
        co_return BootRoute::fallback;

    auto fetch = api->fetchDevicePlaylist(*token);
    const DevicePlaylistResponse reply = co_await std::move(fetch);
    logDebug(kBootTag, QStringLiteral("playlist fetch result: status=")
                           + (reply.statusCode ? QString::number(*reply.statusCode) : QStringLiteral("null"))
                           + QStringLiteral(", message=") + oneLineForLog(reply.message));

    // Only a web URL counts as a playlist: anything else is treated as no URL at all.
    const bool hasUrl = reply.hasM3uUrl() && isStorablePlaylistUrl(*reply.m3uUrl);
    // The value -1 stands for no reply and matches none of the codes below. Such a record has no
    // URL either, so it ends in the !hasUrl branch.
    const int status = reply.statusCode.value_or(-1);
    if (status == 200 && hasUrl) {
        // Awaited before the route is returned: if the save throws, runBootFlow() falls back
        // instead of announcing a playlist that was not stored.
        auto save = prefs->saveServerM3uUrl(reply.m3uUrl);
        co_await std::move(save);
        logDebug(kBootTag, QStringLiteral("chosen playlist source: server"));
        co_return BootRoute::serverPlaylist;
    }
    if (status == 401 || status == 403) {
        auto clear = prefs->clearServerM3uUrl();
        co_await std::move(clear);
    } else if (status == 404 || !hasUrl) {
        auto clear = prefs->clearServerM3uUrl();
        co_await std::move(clear);
        logDebug(kBootTag, QStringLiteral("no server playlist -> fallback route"));
    } else {
        // Reached, for example, by a 500 whose body still names a valid link: the stored URL is
        // kept, but the route is the auth gate.
        logDebug(kBootTag, QStringLiteral("fallback route"));
    }
    co_return BootRoute::fallback;
}

#include "moc_boot_splash_controller.cpp"
