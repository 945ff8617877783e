#pragma once

#include "platform/async/lifetime_guard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class ApiService;
class AppPrefs;
struct DevicePlaylistResponse;

// The route the boot screen replaces itself by.
enum class BootRoute {
    // The start-up home flow at once, with the server playlist stored: no auth gate.
    serverPlaylist,
    // The auth gate.
    fallback,
};

// The boot screen's decision: with a device token, asks the provisioning server once for this
// device's playlist; a 200 reply naming an http(s) playlist stores it and chooses the server
// playlist, every other outcome the auth gate (removing the stored server playlist unless a
// non-200, non-401/403/404 reply still names one). The screen calls start() once and replaces
// itself when routeChosen arrives, which happens at most once. UI thread only.
class BootSplashController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNavigated READ hasNavigated NOTIFY routeChosen)
    Q_PROPERTY(bool serverPlaylistRoute READ isServerPlaylistRoute NOTIFY routeChosen)
public:
    // Without an ApiService, one of its own (closed when this object goes).
    BootSplashController(std::shared_ptr<AppPrefs> prefs, std::shared_ptr<ApiService> apiService = {},
                         QObject *parent = nullptr);
    ~BootSplashController() override;

    // Starts the flow once; later calls do nothing.
    Q_INVOKABLE void start();
    // The flow itself; tests await it. The route is also announced through routeChosen.
    [[nodiscard]] QCoro::Task<BootRoute> runBootFlow();

    [[nodiscard]] bool hasNavigated() const { return m_hasNavigated; }
    [[nodiscard]] bool isServerPlaylistRoute() const { return m_route == BootRoute::serverPlaylist; }
    [[nodiscard]] BootRoute route() const { return m_route; }

    // An http or https URL with a host: the only kind of playlist URL taken from the server.
    [[nodiscard]] static bool isStorablePlaylistUrl(const QString &url);

signals:
    // Once: the screen replaces itself by the server-playlist route or the auth gate.
    void routeChosen(bool serverPlaylist);

private:
    void navigate(BootRoute route);
    // Works on its own copies, so it does not depend on this object outliving the awaits.
    [[nodiscard]] static QCoro::Task<BootRoute> decide(std::shared_ptr<AppPrefs> prefs,
                                                       std::shared_ptr<ApiService> api);

    std::shared_ptr<AppPrefs> m_prefs;
    std::shared_ptr<ApiService> m_apiService;
    bool m_ownsApiService = false;
    bool m_started = false;
    bool m_hasNavigated = false;
    BootRoute m_route = BootRoute::fallback;
    LifetimeGuard m_guard;
};
