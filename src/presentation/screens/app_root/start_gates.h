#pragma once

#include "domain/entities/auth_session.h"
#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/auth_controller.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class BootSplashController;

// The session key of a flow: base URL and user name, each trimmed and lower-cased, joined by "|".
// The password takes no part.
[[nodiscard]] QString authSessionKey(const AuthSession &session);

inline constexpr auto kPlaylistStartupHomeFlowKey = "playlist_startup_home_flow";
inline constexpr auto kAuthStartupHomeFlowKeyPrefix = "auth_startup_home_flow_";

// The auth gate: the splash for 8 seconds whatever the account does (the account decision runs
// meanwhile), then a spinner while loading, the start-up home flow of the signed-in session, or
// the login page. A new account discards the flow; the same account (same session key) keeps it.
//     AuthGateModel { id: gate }
//     Repeater { model: gate.flowKeys; delegate: StartupHomeFlow { } }   // one flow per key
// UI thread only.
class AuthGateModel
    : public QObject
    , public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // "splash", "loading", "home" or "login".
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(bool splashDone READ isSplashDone NOTIFY pageChanged)
    Q_PROPERTY(QString message READ message NOTIFY pageChanged)
    // The key of the flow to show: one key while `home`, none otherwise.
    Q_PROPERTY(QStringList flowKeys READ flowKeys NOTIFY flowKeysChanged)

public:
    static constexpr std::chrono::milliseconds splashDuration{8000};

    explicit AuthGateModel(QObject *parent = nullptr);
    explicit AuthGateModel(ProviderContainer &container, QObject *parent = nullptr);
    ~AuthGateModel() override;

    [[nodiscard]] QString page() const;
    [[nodiscard]] bool isSplashDone() const { return m_splashDone; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QStringList flowKeys() const { return m_flowKeys; }

    // Starts the splash timer and follows the account; done by QML on creation.
    void start();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void pageChanged();
    void flowKeysChanged();

private:
    void refresh();

    ProviderContainer *m_container = nullptr;
    std::weak_ptr<const bool> m_containerAlive;
    bool m_started = false;
    bool m_splashDone = false;
    AuthGateState m_state;
    QStringList m_flowKeys;
    TimerHandle m_splashTimer;
    Subscription m_subscription;
};

// The boot screen's decision for QML: runs once when created, through the root scope's
// preferences, and announces the route once.
//     BootRouteChooser { onRouteChosen: (serverPlaylist) => navigator.replace(...) }
// The page of the interface-mode bootstrap gate: waiting while the mode loads, the mode
// question when none is stored, then the boot screen. Once a mode was stored the boot screen
// stays, even while the mode controller is rebuilt.
class ModeBootstrapLatch : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Page { Waiting, Selection, Boot };
    Q_ENUM(Page)

    using QObject::QObject;

    Q_INVOKABLE ModeBootstrapLatch::Page pick(bool loaded, bool hasStoredMode);

private:
    bool m_modeKnown = false;
};

class BootRouteChooser
    : public QObject
    , public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool decided READ isDecided NOTIFY routeChosen)
    // What the boot screen waits for: a translation key and its English text.
    Q_PROPERTY(QString waitKey READ waitKey CONSTANT)
    Q_PROPERTY(QString waitText READ waitText CONSTANT)

public:
    explicit BootRouteChooser(QObject *parent = nullptr);
    ~BootRouteChooser() override;

    [[nodiscard]] bool isDecided() const { return m_decided; }
    [[nodiscard]] static QString waitKey() { return QStringLiteral("boot_wait_provisioning"); }
    [[nodiscard]] static QString waitText()
    {
        return QStringLiteral("Asking the provisioning server for this device's playlist...");
    }

    void classBegin() override {}
    void componentComplete() override;

    // The boot screen may replace its page with the chosen route: true once, the first time
    // its page is the navigator's top page.
    Q_INVOKABLE bool claimReplacement(bool pageOnTop);

signals:
    void routeChosen(bool serverPlaylist);

private:
    std::unique_ptr<BootSplashController> m_controller;
    bool m_decided = false;
    bool m_replaced = false;
};
