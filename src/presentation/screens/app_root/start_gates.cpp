/*
 * Decides which page the start-up shows. In AuthGateModel the splash timer and the account
 * listener both lead to refresh(), which re-reads the account state and announces the page and
 * flow keys. ModeBootstrapLatch remembers that a stored mode was seen, and BootRouteChooser passes
 * on the route its controller picks once QML has completed it.
 */
#include "presentation/screens/app_root/start_gates.h"

#include "config/app_settings.h"
#include "features/provisioning/boot_splash_controller.h"
#include "features/provisioning/device_playlist_http.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/provisioning_providers.h"

QString authSessionKey(const AuthSession &session)
{
    return session.credentials.baseUrl.trimmed().toLower() + QLatin1Char('|')
           + session.credentials.username.trimmed().toLower();
}

AuthGateModel::AuthGateModel(QObject *parent)
    : QObject(parent)
    , m_container(ProviderContainer::root())
{}

AuthGateModel::AuthGateModel(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
{}

AuthGateModel::~AuthGateModel() { m_splashTimer.cancel(); }

void AuthGateModel::start()
{
    if (m_started)
        return;
    m_started = true;
    m_splashTimer = Clock::instance().singleShot(splashDuration, this, [this] {
        m_splashDone = true;
        refresh();
    });
    if (!m_container)
        return;
    // The token lets refresh() tell whether the container still exists, which the raw pointer
    // cannot show.
    m_containerAlive = m_container->aliveToken();
    // Watching from the first moment runs the account decision while the splash shows.
    m_subscription = m_container->listen(authGateStateProvider, [this](const AuthGateState &) { refresh(); });
    refresh();
}

QString AuthGateModel::page() const
{
    if (!m_splashDone)
        return QStringLiteral("splash");
    switch (m_state.status) {
    case AuthGateStatus::home: return QStringLiteral("home");
    case AuthGateStatus::login: return QStringLiteral("login");
    case AuthGateStatus::loading: break;
    }
    return QStringLiteral("loading");
}

QString AuthGateModel::message() const
{
    return m_splashDone && m_state.status == AuthGateStatus::login ? m_state.message.value_or(QString()) : QString();
}

void AuthGateModel::refresh()
{
    if (m_container && !m_containerAlive.expired()) {
        m_state = m_container->read(authGateStateProvider);
    }
    QStringList keys;
    // The list stays empty during the splash, so no flow is created before it ends, even for an
    // account already signed in.
    if (m_splashDone && m_state.status == AuthGateStatus::home && m_state.session)
        keys << QString::fromLatin1(kAuthStartupHomeFlowKeyPrefix) + authSessionKey(*m_state.session);
    emit pageChanged();
    // Announced only on a real change: a refresh for the same account leaves the list equal, and
    // the running flow is kept.
    if (keys != m_flowKeys) {
        m_flowKeys = keys;
        emit flowKeysChanged();
    }
}

BootRouteChooser::BootRouteChooser(QObject *parent)
    : QObject(parent)
{}

// Defined here because destroying the unique_ptr needs the complete controller type, which the
// header only declares.
BootRouteChooser::~BootRouteChooser() = default;

ModeBootstrapLatch::Page ModeBootstrapLatch::pick(bool loaded, bool hasStoredMode)
{
    // After pick(true, true), a later pick(false, false) still gives Boot, not Waiting.
    if (loaded && hasStoredMode)
        m_modeKnown = true;
    if (m_modeKnown)
        return Boot;
    return loaded ? Selection : Waiting;
}

bool BootRouteChooser::claimReplacement(bool pageOnTop)
{
    // A call while the page is covered does not use up the claim: false, true, true as arguments
    // return false, true, false.
    if (m_replaced || !pageOnTop)
        return false;
    m_replaced = true;
    return true;
}

void BootRouteChooser::componentComplete()
{
    ProviderContainer *container = ProviderContainer::root();
    if (!container) {
        // No root scope (a view test): the auth gate, as with no device token.
        m_decided = true;
        emit routeChosen(false);
        return;
    }
    DevicePlaylistOptions options;
    options.baseUrl = AppSettings::provisioningBaseUrl();
    options.unansweredHosts = container->read(unansweredHostsProvider);
    m_controller = std::make_unique<BootSplashController>(container->read(appPrefsProvider),
                                                          std::make_shared<ApiService>(nullptr, nullptr, options));
    // Connected before start(), so a route announced during that call is not lost.
    connect(m_controller.get(), &BootSplashController::routeChosen, this, [this](bool serverPlaylist) {
        // Set before the signal, which also notifies the decided property, so handlers already
        // read true.
        m_decided = true;
        emit routeChosen(serverPlaylist);
    });
    m_controller->start();
}

#include "moc_start_gates.cpp"
