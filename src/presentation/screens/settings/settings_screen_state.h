#pragma once

// The Settings page's rules and actions, for the QML page over it.
//
//     SettingsScreenState { id: settings; tvMode: AppUiModeScope.tv; viewportSize: Qt.size(width, height) }
//     AppFilledButton { enabled: settings.canReload; onClicked: settings.reloadData() }
//     SnackBarHost { controller: settings.snackBars }
//
// Every action runs one frame: its guard, its confirmation or dialog (no flag while it is open),
// its busy flag, its steps, its message. An action that outlives the page (an account switch
// rebuilds the home flow) goes on; its messages and flag changes are dropped.

#include "domain/entities/auth_credentials.h"
#include "domain/entities/auth_session.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/models/saved_account_list_model.h"
#include "presentation/widgets/modal_popups.h"
#include "presentation/widgets/snack_bar_host.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>

class QQuickItem;

// The sizes of the Settings page, in logical pixels.
namespace SettingsLayout {
// Two columns only in the TV interface on a landscape screen at least 900 wide.
[[nodiscard]] bool useTwoColumns(bool tv, double width, double height);
[[nodiscard]] double pagePadding(bool tv, bool twoColumns);
// The two-column content width: the width less 44, at least 320.
[[nodiscard]] double contentWidth(double width);
// The width of each child of a grid row.
[[nodiscard]] double gridChildWidth(double totalWidth, int columns, double spacing);
// The width of each button of an action group: wrapped two a row in the TV interface with at
// least two actions and 360 of width; otherwise the full width (stacked).
[[nodiscard]] double actionWidth(bool tv, int count, double width);
// The offset that shows an item's bottom edge, scrolling forward only.
[[nodiscard]] double revealBottomOffset(double itemY, double itemHeight, double contentY, double viewportHeight,
                                        double contentHeight);
} // namespace SettingsLayout

// Whether an account status reads as active: "inactive", "expired", "disabled", "banned" and
// "denied" win over "active" and "actif"; anything else is not active.
[[nodiscard]] bool isActiveAccountStatus(const QString &status);

class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool tvMode READ tvMode WRITE setTvMode NOTIFY layoutChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY layoutChanged)
    Q_PROPERTY(bool twoColumns READ twoColumns NOTIFY layoutChanged)
    Q_PROPERTY(double pagePadding READ pagePadding NOTIFY layoutChanged)

    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool reloadingData READ isReloadingData NOTIFY busyChanged)
    Q_PROPERTY(bool clearingCache READ isClearingCache NOTIFY busyChanged)
    Q_PROPERTY(bool clearingRecentlyWatched READ isClearingRecentlyWatched NOTIFY busyChanged)
    Q_PROPERTY(bool clearingFavorites READ isClearingFavorites NOTIFY busyChanged)
    Q_PROPERTY(bool switchingAccount READ isSwitchingAccount NOTIFY busyChanged)
    Q_PROPERTY(bool removingAccount READ isRemovingAccount NOTIFY busyChanged)
    Q_PROPERTY(bool addingAccount READ isAddingAccount NOTIFY busyChanged)
    Q_PROPERTY(bool canReload READ canReload NOTIFY busyChanged)
    Q_PROPERTY(bool canLogout READ canLogout NOTIFY busyChanged)

    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(QString sessionUsername READ sessionUsername NOTIFY sessionChanged)
    Q_PROPERTY(QString sessionStatus READ sessionStatus NOTIFY sessionChanged)
    Q_PROPERTY(bool sessionActive READ isSessionActive NOTIFY sessionChanged)
    Q_PROPERTY(QString sessionExpiry READ sessionExpiry NOTIFY sessionChanged)
    Q_PROPERTY(QString sessionConnections READ sessionConnections NOTIFY sessionChanged)

    Q_PROPERTY(SavedAccountListModel *accounts READ accounts CONSTANT)
    Q_PROPERTY(AccountsStatus accountsStatus READ accountsStatus NOTIFY accountsChanged)
    Q_PROPERTY(QString accountsError READ accountsError NOTIFY accountsChanged)

    Q_PROPERTY(QStringList languageLabels READ languageLabels CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY preferencesChanged)
    // 0 TV, 1 mobile: the stored mode, TV when none is stored.
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY preferencesChanged)

    Q_PROPERTY(SnackBarHostState *snackBars READ snackBars CONSTANT)

public:
    enum class AccountsStatus { Loading, Failed, Accounts, Empty };
    Q_ENUM(AccountsStatus)

    // The popups an action awaits; the page's defaults open them over `context`'s window.
    using Confirm = std::function<QCoro::Task<bool>(ConfirmDialogRequest)>;
    using AskAccount = std::function<QCoro::Task<std::optional<AuthCredentials>>()>;

    static constexpr std::chrono::milliseconds snackBarDuration{4000};

    // Reads and follows the root scope (ProviderContainer::root()) unless given one.
    explicit SettingsScreenState(QObject *parent = nullptr);
    explicit SettingsScreenState(ProviderContainer *container, QObject *parent = nullptr);
    ~SettingsScreenState() override;

    [[nodiscard]] bool tvMode() const { return m_tvMode; }
    void setTvMode(bool tv);
    [[nodiscard]] QSizeF viewportSize() const { return m_viewport; }
    void setViewportSize(QSizeF size);
    [[nodiscard]] bool twoColumns() const;
    [[nodiscard]] double pagePadding() const;
    // Layout rules for the page (SettingsLayout).
    [[nodiscard]] Q_INVOKABLE double contentWidth(double width) const { return SettingsLayout::contentWidth(width); }
    [[nodiscard]] Q_INVOKABLE double gridChildWidth(double total, int columns, double spacing) const
    {
        return SettingsLayout::gridChildWidth(total, columns, spacing);
    }
    [[nodiscard]] Q_INVOKABLE double actionWidth(int count, double width) const
    {
        return SettingsLayout::actionWidth(m_tvMode, count, width);
    }
    [[nodiscard]] Q_INVOKABLE double revealBottomOffset(double itemY, double itemHeight, double contentY,
                                                        double viewportHeight, double contentHeight) const
    {
        return SettingsLayout::revealBottomOffset(itemY, itemHeight, contentY, viewportHeight, contentHeight);
    }
    // The back button scrolls to the top when the list is 1 pixel or more away from it.
    [[nodiscard]] Q_INVOKABLE bool shouldScrollToTop(double contentY) const { return std::abs(contentY) >= 1; }
    // True once for the first TV build, and again after a mobile build: focus then goes to the
    // interface-mode field.
    Q_INVOKABLE bool takeFocusBootstrap();

    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] bool isAuthLoading() const;
    [[nodiscard]] bool isReloadingData() const { return m_reloadingData; }
    [[nodiscard]] bool isClearingCache() const { return m_clearingCache; }
    [[nodiscard]] bool isClearingRecentlyWatched() const { return m_clearingRecentlyWatched; }
    [[nodiscard]] bool isClearingFavorites() const { return m_clearingFavorites; }
    [[nodiscard]] bool isSwitchingAccount() const { return m_switchingAccount; }
    [[nodiscard]] bool isRemovingAccount() const { return m_removingAccount; }
    [[nodiscard]] bool isAddingAccount() const { return m_addingAccount; }
    [[nodiscard]] bool canReload() const { return hasSession() && !isBusy(); }
    [[nodiscard]] bool canLogout() const { return !isBusy(); }

    [[nodiscard]] bool hasSession() const { return m_session.has_value(); }
    [[nodiscard]] QString sessionUsername() const;
    [[nodiscard]] QString sessionStatus() const;
    [[nodiscard]] bool isSessionActive() const;
    [[nodiscard]] QString sessionExpiry() const;
    [[nodiscard]] QString sessionConnections() const;

    [[nodiscard]] SavedAccountListModel *accounts() { return &m_accounts; }
    [[nodiscard]] AccountsStatus accountsStatus() const { return m_accountsStatus; }
    [[nodiscard]] QString accountsError() const { return m_accountsError; }

    [[nodiscard]] QStringList languageLabels() const;
    [[nodiscard]] int languageIndex() const;
    [[nodiscard]] int modeIndex() const;
    // A choice of -1 (the menu closed without one) is ignored.
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void chooseMode(int index);

    [[nodiscard]] SnackBarHostState *snackBars() { return &m_snackBars; }

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void setAskAccount(AskAccount ask) { m_askAccount = std::move(ask); }

    // What QML calls; `context` is the item the popups open over. Each starts its action.
    Q_INVOKABLE void reloadData();
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void clearRecentlyWatched(QQuickItem *context);
    Q_INVOKABLE void clearFavorites(QQuickItem *context);
    Q_INVOKABLE void switchAccount(int row);
    Q_INVOKABLE void removeAccount(int row, QQuickItem *context);
    Q_INVOKABLE void addAccount(QQuickItem *context);
    Q_INVOKABLE void logout();

    // The actions themselves.
    QCoro::Task<> runReloadData();
    QCoro::Task<> runClearCache();
    QCoro::Task<> runClearRecentlyWatched();
    QCoro::Task<> runClearFavorites();
    QCoro::Task<> runSwitchAccount(AuthCredentials account);
    QCoro::Task<> runRemoveAccount(AuthCredentials account);
    QCoro::Task<> runAddAccount();

    // The removal question for the row's account.
    [[nodiscard]] QString removalPrompt(const AuthCredentials &account) const;

signals:
    void layoutChanged();
    void busyChanged();
    void sessionChanged();
    void accountsChanged();
    void preferencesChanged();

private:
    enum class Flag {
        ReloadingData,
        ClearingCache,
        ClearingRecentlyWatched,
        ClearingFavorites,
        SwitchingAccount,
        RemovingAccount,
        AddingAccount
    };
    bool &flag(Flag which);
    void setFlag(Flag which, bool on);
    // The steps of a confirmed clear; they return the message shown once they are done. The
    // container is the application's, which outlives every task of the page.
    using ClearSteps = QCoro::Task<QString> (*)(ProviderContainer &container, TranslationMap map);
    // Asks `request`; once confirmed runs `steps` under `which` and shows their message or failure.
    QCoro::Task<> runConfirmedClear(ConfirmDialogRequest request, Flag which, ClearSteps steps);
    // The steps of a busy action; they answer the message to show, or none. `alive` tells whether
    // the page is still there after each wait.
    using BusySteps =
        std::function<QCoro::Task<std::optional<QString>>(ProviderContainer &container, const LifetimeToken &alive)>;
    // Runs `steps` with `which` set, then shows their message or failure unless the page went first.
    QCoro::Task<> runBusy(Flag which, BusySteps steps);
    void followAuth();
    void followAccounts();
    void showMessage(const QString &text);
    [[nodiscard]] TranslationMap translations() const;
    [[nodiscard]] std::optional<AuthCredentials> signedInAccount() const;
    [[nodiscard]] bool isSignedIn(const AuthCredentials &account) const;
    void useContext(QQuickItem *context);

    ProviderContainer *m_container = nullptr;
    bool m_tvMode = false;
    QSizeF m_viewport{412, 915};
    bool m_focusBootstrapped = false;
    bool m_reloadingData = false;
    bool m_clearingCache = false;
    bool m_clearingRecentlyWatched = false;
    bool m_clearingFavorites = false;
    bool m_switchingAccount = false;
    bool m_removingAccount = false;
    bool m_addingAccount = false;
    std::optional<AuthSession> m_session;
    SavedAccountListModel m_accounts;
    AccountsStatus m_accountsStatus = AccountsStatus::Loading;
    QString m_accountsError;
    SnackBarHostState m_snackBars{SnackBarHostState::Policy::Replace, snackBarDuration};
    QPointer<QQuickItem> m_context;
    Confirm m_confirm;
    AskAccount m_askAccount;
    Subscription m_authSubscription;
    Subscription m_accountsSubscription;
    Subscription m_languageSubscription;
    Subscription m_modeSubscription;
    // Last: it dies first, so an action that ends late sees the page gone.
    LifetimeGuard m_guard;
};
