#pragma once

// The login screen's form, its rules and the saved-accounts section, for the QML page over it.
//
//     LoginScreenState { id: form; tvMode: AppUiModeScope.tv }
//     TextField { text: form.server; onTextEdited: form.server = text }
//     Button { onClicked: form.submit(); enabled: !form.loading }
//     Connections { target: form; function onSnackBarRequested(text) { ... } }
//
// The typed texts and the mode live in loginDraftProvider (root scope, memory only), so a new
// login screen after a failed sign-in, a language change or a logout shows what was typed last.

#include "domain/entities/auth_credentials.h"
#include "platform/async/clock.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"
#include "presentation/models/saved_account_list_model.h"
#include "presentation/widgets/snack_bar_host.h"
#include "presentation/widgets/tv_keyboard_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace LoginInputModes {
Q_NAMESPACE
QML_NAMED_ELEMENT(LoginInputMode)
enum class LoginInputMode { Xtream, M3u };
Q_ENUM_NS(LoginInputMode)
} // namespace LoginInputModes
using LoginInputMode = LoginInputModes::LoginInputMode;

struct LoginDraft {
    QString server;
    QString username;
    QString password;
    QString m3uUrl;
    LoginInputMode mode = LoginInputMode::Xtream;
    bool operator==(const LoginDraft &) const = default;
};

extern const StateProvider<LoginDraft> loginDraftProvider;

// Sizes of the login page from its viewport, in logical pixels.
struct LoginLayout {
    bool compact = false;
    double maxContentWidth = 420;
    std::optional<double> maxFormWidth;
    double logoHeight = 88;
    double fieldHeight = 56;
    // The text scale is clamped to this range when set; otherwise the system's scale applies.
    std::optional<std::pair<double, double>> textScaleRange;

    // `keyboardFocusHighlight`: the focus highlight follows the keyboard (desktop).
    [[nodiscard]] static LoginLayout forViewport(bool tv, double width, double height, bool keyboardFocusHighlight);
};

class LoginScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY draftChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY draftChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY draftChanged)
    Q_PROPERTY(QString m3uUrl READ m3uUrl WRITE setM3uUrl NOTIFY draftChanged)
    Q_PROPERTY(LoginInputModes::LoginInputMode mode READ mode WRITE setMode NOTIFY draftChanged)
    Q_PROPERTY(bool showPassword READ showPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(bool keyboardOpen READ isKeyboardOpen NOTIFY keyboardOpenChanged)
    Q_PROPERTY(bool removing READ isRemoving NOTIFY removingChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY authChanged)
    Q_PROPERTY(bool tvMode READ tvMode WRITE setTvMode NOTIFY tvModeChanged)
    Q_PROPERTY(SavedAccountListModel *savedAccounts READ savedAccounts CONSTANT)
    Q_PROPERTY(SavedAccountsStatus savedAccountsStatus READ savedAccountsStatus NOTIFY savedAccountsChanged)
    Q_PROPERTY(QString savedAccountsError READ savedAccountsError NOTIFY savedAccountsChanged)
    Q_PROPERTY(bool savedAccountsVisible READ isSavedAccountsVisible NOTIFY savedAccountsChanged)
    // The page's sizes (LoginLayout) for its viewport; maxFormWidth 0 means no limit.
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY layoutChanged)
    Q_PROPERTY(
        bool keyboardFocusHighlight READ keyboardFocusHighlight WRITE setKeyboardFocusHighlight NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ isCompact NOTIFY layoutChanged)
    Q_PROPERTY(double maxContentWidth READ maxContentWidth NOTIFY layoutChanged)
    Q_PROPERTY(double maxFormWidth READ maxFormWidth NOTIFY layoutChanged)
    Q_PROPERTY(double logoHeight READ logoHeight NOTIFY layoutChanged)
    Q_PROPERTY(double fieldHeight READ fieldHeight NOTIFY layoutChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY layoutChanged)
    Q_PROPERTY(QString serverHint READ serverHint CONSTANT)
    Q_PROPERTY(QString m3uHint READ m3uHint CONSTANT)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarChanged)
    Q_PROPERTY(bool snackBarShown READ isSnackBarShown NOTIFY snackBarChanged)
    // Each new snack bar replaces the one on screen.
    Q_PROPERTY(SnackBarHostState *snackBars READ snackBars CONSTANT)

public:
    enum class SavedAccountsStatus { Loading, Failed, Accounts, Empty };
    Q_ENUM(SavedAccountsStatus)
    enum class Field { Server, Username, Password, M3u };
    Q_ENUM(Field)
    // What the page does after the on-screen keyboard of a field closed.
    enum class KeyboardFollowUp { FocusField, FocusNext, Submit };
    Q_ENUM(KeyboardFollowUp)

    // Reads and follows the root scope (ProviderContainer::root()) unless given one.
    explicit LoginScreenState(QObject *parent = nullptr);
    explicit LoginScreenState(ProviderContainer *container, QObject *parent = nullptr);
    ~LoginScreenState() override;

    [[nodiscard]] QString server() const { return m_draft.server; }
    [[nodiscard]] QString username() const { return m_draft.username; }
    [[nodiscard]] QString password() const { return m_draft.password; }
    [[nodiscard]] QString m3uUrl() const { return m_draft.m3uUrl; }
    [[nodiscard]] LoginInputMode mode() const { return m_draft.mode; }
    void setServer(const QString &text);
    void setUsername(const QString &text);
    void setPassword(const QString &text);
    void setM3uUrl(const QString &text);
    void setMode(LoginInputMode mode);

    [[nodiscard]] bool showPassword() const { return m_showPassword; }
    Q_INVOKABLE void toggleShowPassword();
    [[nodiscard]] bool isKeyboardOpen() const { return m_keyboardOpen; }
    [[nodiscard]] bool isRemoving() const { return m_removing; }
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] bool tvMode() const { return m_tvMode; }
    void setTvMode(bool tv);

    [[nodiscard]] QSizeF viewportSize() const { return m_viewport; }
    void setViewportSize(QSizeF size);
    // Desktop builds: the focus highlight follows the keyboard.
    [[nodiscard]] bool keyboardFocusHighlight() const { return m_keyboardFocusHighlight; }
    void setKeyboardFocusHighlight(bool on);
    [[nodiscard]] bool isCompact() const { return m_layout.compact; }
    [[nodiscard]] double maxContentWidth() const { return m_layout.maxContentWidth; }
    [[nodiscard]] double maxFormWidth() const { return m_layout.maxFormWidth.value_or(0); }
    [[nodiscard]] double logoHeight() const { return m_layout.logoHeight; }
    [[nodiscard]] double fieldHeight() const { return m_layout.fieldHeight; }
    // The system's scale (1), clamped where the layout says so.
    [[nodiscard]] double textScale() const;
    // The scroll offset that shows an item of the page whole, moving as little as possible.
    [[nodiscard]] Q_INVOKABLE double revealOffset(double itemY, double itemHeight, double contentY,
                                                  double viewportHeight, double contentHeight) const;
    // Outside the TV interface, while no on-screen keyboard is open, Up and Down walk the
    // controls: -1 the previous one, 1 the next one, 0 the key is not for this rule.
    [[nodiscard]] Q_INVOKABLE int arrowFocusStep(int key) const;

    [[nodiscard]] static QString serverHint();
    [[nodiscard]] static QString m3uHint();

    static constexpr std::chrono::milliseconds snackBarDuration{4000};
    [[nodiscard]] QString snackBarText() const { return m_snackBars.text(); }
    [[nodiscard]] bool isSnackBarShown() const { return m_snackBars.isShown(); }
    [[nodiscard]] SnackBarHostState *snackBars() { return &m_snackBars; }
    Q_INVOKABLE void dismissSnackBar() { m_snackBars.dismiss(); }

    // Signs in with the fields of the current mode (see the page's rules); never waits.
    Q_INVOKABLE void submit();

    // The on-screen keyboard of a field: false (open nothing) while one is open already.
    Q_INVOKABLE bool beginKeyboard();
    // Writes the dialog's text into the field when it differs, closes the keyboard and answers
    // what comes next: only "Done" moves on (server, user name) or submits (password, link).
    Q_INVOKABLE LoginScreenState::KeyboardFollowUp finishKeyboard(LoginScreenState::Field field, const QString &text,
                                                                  bool submitted);
    // The keyboard closed without a result (a failure): the flag is cleared.
    Q_INVOKABLE void abandonKeyboard();
    // Opens the on-screen keyboard of a field over `context`'s window, unless one is open already;
    // keyboardClosed tells the page where focus goes afterwards.
    Q_INVOKABLE void openKeyboard(LoginScreenState::Field field, QQuickItem *context);
    QCoro::Task<> runKeyboard(Field field, QPointer<QQuickItem> context);
    [[nodiscard]] TvKeyboardDialogRequest keyboardRequest(Field field) const;
    // Enter of the system keyboard: the server and user-name fields move on; the others only
    // close the keyboard. Neither submits.
    [[nodiscard]] Q_INVOKABLE LoginScreenState::KeyboardFollowUp enterKeyFollowUp(LoginScreenState::Field field) const;

    [[nodiscard]] SavedAccountListModel *savedAccounts() { return &m_accounts; }
    [[nodiscard]] SavedAccountsStatus savedAccountsStatus() const { return m_accountsStatus; }
    [[nodiscard]] QString savedAccountsError() const { return m_accountsError; }
    // A loaded empty list hides the section outside the TV interface.
    [[nodiscard]] bool isSavedAccountsVisible() const;
    Q_INVOKABLE void retrySavedAccounts();
    Q_INVOKABLE void switchAccount(int row);
    // The confirmation text for removing the row's account.
    Q_INVOKABLE QString removalPrompt(int row) const;
    // After the user confirmed: removes the row's account (nothing while a removal runs).
    Q_INVOKABLE void removeAccount(int row);
    QCoro::Task<> removeAccountAt(int row);
    // The row that takes focus after row `removedRow` went, `remaining` rows left: the one that
    // moved into its place, else the last; -1 with no row left.
    [[nodiscard]] static int rowFocusedAfterRemoval(int removedRow, int remaining);

    Q_INVOKABLE void chooseLanguage(const QString &code);

signals:
    void draftChanged();
    void showPasswordChanged();
    void keyboardOpenChanged();
    void removingChanged();
    void authChanged();
    void tvModeChanged();
    void savedAccountsChanged();
    // Each replaces the snack bars on screen.
    void snackBarRequested(const QString &text);
    void snackBarChanged();
    void layoutChanged();
    void keyboardClosed(LoginScreenState::Field field, LoginScreenState::KeyboardFollowUp followUp);
    // A removal went through and its row is gone: focus goes to the row's switch button, or to
    // `field` when `row` is -1.
    void focusAfterRemoval(int row, LoginScreenState::Field field);

private:
    void saveDraft();
    void setDraft(LoginDraft draft);
    void followAuth(bool initial);
    void followSavedAccounts();
    void showSnackBar(const QString &text);
    void updateLayout();
    [[nodiscard]] QString fieldText(Field field) const;
    [[nodiscard]] QString text(const char *key, const char *fallback) const;
    [[nodiscard]] std::optional<AuthCredentials> signedInAccount() const;

    ProviderContainer *m_container = nullptr;
    LoginDraft m_draft;
    bool m_showPassword = false;
    bool m_keyboardOpen = false;
    bool m_removing = false;
    bool m_tvMode = false;
    SavedAccountListModel m_accounts;
    SavedAccountsStatus m_accountsStatus = SavedAccountsStatus::Loading;
    QSizeF m_viewport{412, 915};
    bool m_keyboardFocusHighlight = true;
    LoginLayout m_layout = LoginLayout::forViewport(false, 412, 915, true);
    SnackBarHostState m_snackBars{SnackBarHostState::Policy::Replace, snackBarDuration};
    QString m_accountsError;
    Subscription m_authSubscription;
    Subscription m_accountsSubscription;
    // Last: it dies first, so a removal that ends late sees the screen gone.
    LifetimeGuard m_guard;
};
