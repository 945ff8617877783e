/*
 * Offers the launcher's state to QML as read-only values, apart from status and progress, which
 * QML may write. Two plain structs carry the accounts card and the status look, and free functions
 * build them without needing a model or a container. The properties form three groups, each with
 * its own notify signal: one follows the status, one the progress and one the accounts card. Most
 * getters just return a field of the stored structs, so a property whose source changes has to be
 * refreshed by the method that emits its signal.
 */
#pragma once

#include "domain/entities/auth_credentials.h"
#include "domain/entities/auth_session.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/startup_controller.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/utils/account_texts.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The accounts card of the launcher.
struct StartupStatusCardData {
    // "account" (filled) or "account_outline".
    QString icon;
    QString title;
    // The loading text, the error's message, or how many accounts are saved.
    QString summary;
    // The active-account line; while loading or after an error it is the "no active account" text,
    // whatever the session.
    QString detail;
    // "..." while loading, "!" after an error, otherwise the account count.
    QString pill;
    // Left invalid when errorAccent is set, so that flag has to be checked first.
    QColor accent;
    // True only while the account list is loading.
    bool busy = false;
    // The accent is the theme's error colour.
    bool errorAccent = false;
};

// What a synchronisation status shows on the launcher.
struct StartupStatusLook {
    // "error_outline", "sync" or "verified".
    QString icon;
    // Invalid: the neutral text colour; errorColour: the theme's error colour.
    QColor iconColour;
    // Valid only for Ready; in the other states it is left invalid.
    QColor headlineColour;
    // Set only for Error, where both colours above are left invalid.
    bool errorColour = false;
    // The bar belongs to Running and the tiles to Ready, so the two are not shown together.
    bool showBar = false;
    bool showTiles = false;
    // Key and fallback are handed out untranslated, so the look does not depend on the
    // translations and need not be rebuilt when they change.
    QString hintKey;
    QString hintFallback;
};

[[nodiscard]] StartupStatusLook startupStatusLook(StartupStatus status);

// The active-account line: "user  |  End At: 2025-03-07", or "No active account.".
[[nodiscard]] QString activeAccountLine(const std::optional<AuthSession> &session, const TranslationMap &map);

// Checks loading, then error, then the count; the session matters only once the first two are
// ruled out.
[[nodiscard]] StartupStatusCardData accountsStatusCard(const AsyncValue<QList<AuthCredentials>> &accounts,
                                                       const std::optional<AuthSession> &session,
                                                       const TranslationMap &map);

// The launcher's view rules: the accounts card (from the saved accounts, the signed-in session
// and the translations of the root scope), the look of the synchronisation status, and the
// focus of the first tile on each passage to ready. UI thread only.
class StartupLauncherModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StartupStatuses::StartupStatus status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColour READ statusColour NOTIFY statusChanged)
    Q_PROPERTY(QColor headlineColour READ headlineColour NOTIFY statusChanged)
    Q_PROPERTY(bool errorColour READ errorColour NOTIFY statusChanged)
    Q_PROPERTY(bool showBar READ showBar NOTIFY statusChanged)
    Q_PROPERTY(bool showTiles READ showTiles NOTIFY statusChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY statusChanged)
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY statusChanged)
    Q_PROPERTY(QString hintFallback READ hintFallback NOTIFY statusChanged)
    Q_PROPERTY(QString accountsIcon READ accountsIcon NOTIFY accountsChanged)
    Q_PROPERTY(QString accountsTitle READ accountsTitle NOTIFY accountsChanged)
    Q_PROPERTY(QString accountsSummary READ accountsSummary NOTIFY accountsChanged)
    Q_PROPERTY(QString accountsDetail READ accountsDetail NOTIFY accountsChanged)
    Q_PROPERTY(QString accountsPill READ accountsPill NOTIFY accountsChanged)
    Q_PROPERTY(QColor accountsAccent READ accountsAccent NOTIFY accountsChanged)
    Q_PROPERTY(bool accountsErrorAccent READ accountsErrorAccent NOTIFY accountsChanged)
    Q_PROPERTY(bool accountsBusy READ accountsBusy NOTIFY accountsChanged)

public:
    // Uses the root container, which may be null; the card then stays in its loading state.
    explicit StartupLauncherModel(QObject *parent = nullptr);
    // The container is not owned. It may go away before the model, after which the card keeps its
    // last content.
    explicit StartupLauncherModel(ProviderContainer &container, QObject *parent = nullptr);

    [[nodiscard]] StartupStatus status() const { return m_status; }
    void setStatus(StartupStatus status);
    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double progress);
    [[nodiscard]] QString progressText() const;

    [[nodiscard]] QString statusIcon() const { return m_look.icon; }
    [[nodiscard]] QColor statusColour() const { return m_look.iconColour; }
    [[nodiscard]] QColor headlineColour() const { return m_look.headlineColour; }
    [[nodiscard]] bool errorColour() const { return m_look.errorColour; }
    [[nodiscard]] bool showBar() const { return m_look.showBar; }
    [[nodiscard]] bool showTiles() const { return m_look.showTiles; }
    [[nodiscard]] bool isReady() const { return m_status == StartupStatus::Ready; }
    [[nodiscard]] QString hintKey() const { return m_look.hintKey; }
    [[nodiscard]] QString hintFallback() const { return m_look.hintFallback; }

    [[nodiscard]] StartupStatusCardData accounts() const { return m_accounts; }
    [[nodiscard]] QString accountsIcon() const { return m_accounts.icon; }
    [[nodiscard]] QString accountsTitle() const { return m_accounts.title; }
    [[nodiscard]] QString accountsSummary() const { return m_accounts.summary; }
    [[nodiscard]] QString accountsDetail() const { return m_accounts.detail; }
    [[nodiscard]] QString accountsPill() const { return m_accounts.pill; }
    [[nodiscard]] QColor accountsAccent() const { return m_accounts.accent; }
    [[nodiscard]] bool accountsErrorAccent() const { return m_accounts.errorAccent; }
    [[nodiscard]] bool accountsBusy() const { return m_accounts.busy; }

signals:
    // Emitted only on a real change of status, after the look has been replaced.
    void statusChanged();
    void progressChanged();
    // Emitted on every refresh, even when the new card equals the old one.
    void accountsChanged();
    // The status has just become ready: the first tile takes the focus after this frame.
    void focusFirstTileRequested();

private:
    // Called once, from the constructor; it does not clear an earlier attachment.
    void attach(ProviderContainer *container);
    void refreshAccounts();

    ProviderContainer *m_container = nullptr;
    // Expires with the container; refreshAccounts checks it before using m_container.
    std::weak_ptr<const bool> m_containerAlive;
    StartupStatus m_status = StartupStatus::Idle;
    // A fraction, where 1 reads as 100%; the setter does not limit the range.
    double m_progress = 0;
    // Must match the initial m_status: setStatus(Idle) on a new model returns early and would not
    // correct a different look.
    StartupStatusLook m_look = startupStatusLook(StartupStatus::Idle);
    // True from the focus request until the status leaves Ready.
    bool m_focusedSinceReady = false;
    StartupStatusCardData m_accounts;
    // Declared last, the three subscriptions are destroyed before the card and the container
    // members that their callbacks use.
    Subscription m_accountsSubscription;
    Subscription m_sessionSubscription;
    Subscription m_translationsSubscription;
};
