/*
 * Turns start-up status, progress, saved accounts and session into values the launcher can show.
 * Free functions compute the status look and the accounts card from their arguments alone, and the
 * model stores the latest results. Container subscriptions lead to refreshAccounts, which rebuilds
 * the whole card, while setStatus and setProgress are driven from outside. Each path stores its
 * new state before it emits, so a handler that reads back through the getters sees the new values.
 */
#include "presentation/screens/startup/startup_launcher_model.h"

#include "core/errors/app_exception.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/language_providers.h"

#include <QtMath>

namespace {

// The key is read as Latin-1 and the fallback as UTF-8, so only the fallback may hold non-ASCII
// text. Inside the model's own members an unqualified tr would find QObject's tr instead of this
// one.
QString tr(const TranslationMap &map, const char *key, const char *fallback)
{
    return lookupTranslation(map, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

} // namespace

// The braces fill StartupStatusLook by position, so reordering its fields means reordering every
// return here.
StartupStatusLook startupStatusLook(StartupStatus status)
{
    const QColor cyan(0xFF27D6F7u);
    const QColor green(0xFF4BE0B1u);
    switch (status) {
    case StartupStatus::Running:
        return {QStringLiteral("sync"),
                cyan,
                QColor(),
                false,
                true,
                false,
                QStringLiteral("updating_xtream_data"),
                QStringLiteral("Updating Xtream data...")};
    case StartupStatus::Ready:
        return {QStringLiteral("verified"),
                green,
                green,
                false,
                false,
                true,
                QStringLiteral("tap_section_open_home"),
                QStringLiteral("Tap a section to open Home.")};
    case StartupStatus::Error:
        return {QStringLiteral("error_outline"),
                QColor(),
                QColor(),
                true,
                false,
                false,
                QStringLiteral("startup_sync_failed"),
                QStringLiteral("Startup sync failed.")};
    // Idle shares the return after the switch, which also covers a value outside the enumerators.
    case StartupStatus::Idle: break;
    }
    return {QStringLiteral("error_outline"),
            cyan,
            QColor(),
            false,
            false,
            false,
            QStringLiteral("startup_sync_failed"),
            QStringLiteral("Startup sync failed.")};
}

QString activeAccountLine(const std::optional<AuthSession> &session, const TranslationMap &map)
{
    // The name is trimmed only for this test and is shown as stored. With the fallback texts, user
    // "bob" without an expiry date gives "bob  |  End Date: Not provided".
    if (!session || session->credentials.username.trimmed().isEmpty())
        return tr(map, "no_active_account", "No active account.");
    const QString expiry =
        session->expDate ? formatCompactDateTime(*session->expDate) : tr(map, "not_provided", "Not provided");
    return session->credentials.username + QStringLiteral("  |  ") + tr(map, "end_at", "End Date")
           + QStringLiteral(": ") + expiry;
}

StartupStatusCardData accountsStatusCard(const AsyncValue<QList<AuthCredentials>> &accounts,
                                         const std::optional<AuthSession> &session, const TranslationMap &map)
{
    StartupStatusCardData card;
    card.title = tr(map, "saved_accounts", "Saved Xtream Accounts");
    card.icon = QStringLiteral("account");
    // Loading is tested before the error, and both return before the session is looked at, so
    // neither state shows a signed-in user.
    if (accounts.isLoading()) {
        card.summary = tr(map, "loading", "Loading...");
        card.detail = tr(map, "no_active_account", "No active account.");
        card.pill = QStringLiteral("...");
        card.accent = QColor(0xFF8ECAE6u);
        card.busy = true;
        return card;
    }
    if (accounts.hasError()) {
        card.summary = userMessageFor(accounts.error());
        card.detail = tr(map, "no_active_account", "No active account.");
        card.pill = QStringLiteral("!");
        card.errorAccent = true;
        return card;
    }
    // A state without a value counts as an empty list. Zero gives the outline icon and pill "0",
    // one gives "1 account saved", and three gives "3 accounts saved" with pill "3".
    const qsizetype count = accounts.hasValue() ? accounts.value()->size() : 0;
    card.detail = activeAccountLine(session, map);
    if (count == 0) {
        card.icon = QStringLiteral("account_outline");
        card.summary = tr(map, "no_saved_accounts_yet", "No saved accounts yet.");
        card.pill = QStringLiteral("0");
        card.accent = QColor(0xFF9CA3AFu);
        return card;
    }
    card.summary =
        QString::number(count) + (count == 1 ? QStringLiteral(" account saved") : QStringLiteral(" accounts saved"));
    card.pill = QString::number(count);
    card.accent = QColor(0xFF90BE6Du);
    return card;
}

StartupLauncherModel::StartupLauncherModel(QObject *parent)
    : QObject(parent)
{
    attach(ProviderContainer::root());
}

StartupLauncherModel::StartupLauncherModel(ProviderContainer &container, QObject *parent)
    : QObject(parent)
{
    attach(&container);
}

void StartupLauncherModel::attach(ProviderContainer *container)
{
    m_container = container;
    if (!m_container) {
        // Without a container nothing will ever refresh the card, so it stays in the loading
        // state.
        m_accounts = accountsStatusCard(AsyncValue<QList<AuthCredentials>>::loading(), std::nullopt, {});
        return;
    }
    m_containerAlive = m_container->aliveToken();
    m_accountsSubscription = m_container->listen(savedAccountsProvider, [this](const auto &) { refreshAccounts(); });
    m_sessionSubscription = m_container->listen(authControllerProvider, [this](const auto &) { refreshAccounts(); });
    m_translationsSubscription = m_container->listen(translationsProvider, [this](const auto &) { refreshAccounts(); });
    // Builds the first card now instead of waiting for one of the three providers to change.
    refreshAccounts();
}

void StartupLauncherModel::refreshAccounts()
{
    // The raw pointer cannot show that the container is gone; the expired token does.
    if (!m_container || m_containerAlive.expired())
        return;
    const auto accounts = m_container->read(savedAccountsProvider);
    // Flattens a nested optional: an auth state without a value and a signed-out one both become
    // "no session".
    const auto session = m_container->read(authControllerProvider).valueOrNull().value_or(std::nullopt);
    m_accounts = accountsStatusCard(accounts, session, m_container->read(translationsProvider));
    emit accountsChanged();
}

void StartupLauncherModel::setStatus(StartupStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    // The look must be replaced before statusChanged, because the properties notified by that
    // signal read from it.
    m_look = startupStatusLook(status);
    emit statusChanged();
    // Leaving Ready arms the focus request again, so Ready, Error, Ready asks for focus twice. The
    // request follows statusChanged, when showTiles is already true.
    if (status != StartupStatus::Ready) {
        m_focusedSinceReady = false;
    } else if (!m_focusedSinceReady) {
        m_focusedSinceReady = true;
        emit focusFirstTileRequested();
    }
}

void StartupLauncherModel::setProgress(double progress)
{
    // qFuzzyCompare is unreliable when a value is zero, so both sides are shifted by one.
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    emit progressChanged();
}

QString StartupLauncherModel::progressText() const
{
    // Rounds to a whole percent without clamping: 0.426 gives "43%" and 1.2 gives "120%".
    return QString::number(qRound(m_progress * 100)) + QLatin1Char('%');
}

#include "moc_startup_launcher_model.cpp"
