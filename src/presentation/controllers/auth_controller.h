#pragma once

#include "domain/entities/auth_credentials.h"
#include "domain/entities/auth_session.h"
#include "platform/http/http_types.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/async_controller.h"
#include "presentation/controllers/controller_handle.h"

#include <QCoroTask>
#include <QString>

#include <optional>

enum class AuthGateStatus { loading, home, login };

// What the controller is waiting on while its value is loading.
enum class AuthWait {
    none,
    // The provisioning server, for an account assigned to this device.
    deviceAccount,
    // The provider's server, checking the saved account.
    savedAccount,
    // The provider's server, for a sign-in the user asked for; it can be cancelled.
    signIn,
};

// What the root auth gate follows: a spinner, the home flow of a session, or the login screen
// with an optional message.
struct AuthGateState {
    AuthGateStatus status = AuthGateStatus::loading;
    // Set only with `home`.
    std::optional<AuthSession> session;
    // Set only with `login`, after a failure.
    std::optional<QString> message;

    [[nodiscard]] static AuthGateState loading() { return {}; }
    [[nodiscard]] static AuthGateState login(std::optional<QString> message = std::nullopt)
    {
        return {AuthGateStatus::login, std::nullopt, std::move(message)};
    }
    [[nodiscard]] static AuthGateState home(AuthSession session)
    {
        return {AuthGateStatus::home, std::move(session), std::nullopt};
    }

    // Loading (also while an operation runs after a previous value) gives `loading`; no session
    // gives `login`; a session `home`; a failure `login` with its user message.
    [[nodiscard]] static AuthGateState fromValue(const AsyncValue<std::optional<AuthSession>> &value);
};

// Owns the signed-in Xtream account of the whole application. Its build is the start-up
// decision: managed credentials from the provisioning server first, else the user's own saved
// account. login, switchAccount, removeAccount and logout are the only way the rest of the
// system changes the signed-in account; each publishes loading first (except where noted) and
// the last published value wins. Every published session is the use case's, unchanged.
// UI thread only.
class AuthController : public AsyncController<std::optional<AuthSession>> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through AuthControllerHandle")
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY stateChanged)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY stateChanged)
    Q_PROPERTY(QString username READ username NOTIFY stateChanged)
    // The wait in progress, for the loading page: a translation key, its English text (with
    // "%1" for waitServer) and whether Back may cancel it.
    Q_PROPERTY(QString waitKey READ waitKey NOTIFY waitChanged)
    Q_PROPERTY(QString waitText READ waitText NOTIFY waitChanged)
    Q_PROPERTY(QString waitServer READ waitServer NOTIFY waitChanged)
    Q_PROPERTY(bool canCancelWait READ canCancelWait NOTIFY waitChanged)
public:
    // The secure-store key recording where the active credentials came from.
    static constexpr const char *xtreamSourceKey = "secure_xtream_source_v1";

    AuthController();
    ~AuthController() override;

    // The signed-in session, or none (also while loading or after a failure).
    [[nodiscard]] std::optional<AuthSession> currentSession() const;
    [[nodiscard]] bool isSignedIn() const { return currentSession().has_value(); }
    [[nodiscard]] QString serverUrl() const;
    [[nodiscard]] QString username() const;

    [[nodiscard]] AuthWait wait() const { return m_wait; }
    [[nodiscard]] QString waitKey() const;
    [[nodiscard]] QString waitText() const;
    [[nodiscard]] QString waitServer() const { return m_waitServer; }
    [[nodiscard]] bool canCancelWait() const { return m_wait == AuthWait::signIn; }
    // Gives up the sign-in or account switch in progress: its request is abandoned, nothing it
    // would have changed is kept, and the value from before it is published again (the filled
    // login form, or the account still signed in). False when no sign-in is waiting.
    Q_INVOKABLE bool cancelSignIn();

    // The texts as typed. Never fails: the outcome is the published value. Invalid credentials
    // publish ValidationException at once, with no loading step and no request.
    QCoro::Task<> login(QString baseUrl, QString username, QString password);
    // True when the account is now signed in. Never fails; on failure the previous session (if
    // any) is published again.
    QCoro::Task<bool> switchAccount(AuthCredentials credentials);
    // Store failures while removing or listing reach the caller.
    QCoro::Task<> removeAccount(AuthCredentials credentials);
    // Failures of the use case or the secure store reach the caller.
    QCoro::Task<> logout();

    // For the screens: the same operations started without awaiting (failures are logged).
    Q_INVOKABLE void submitLogin(const QString &baseUrl, const QString &username, const QString &password);
    Q_INVOKABLE void switchTo(const QString &baseUrl, const QString &username, const QString &password);
    Q_INVOKABLE void remove(const QString &baseUrl, const QString &username);
    Q_INVOKABLE void signOut();

signals:
    void waitChanged();

protected:
    QCoro::Task<std::optional<AuthSession>> build(Ref ref) override;

private:
    void setWait(AuthWait wait, QString server = QString());
    // Starts a cancellable sign-in: remembers what to publish when it is cancelled.
    HttpCancelToken beginSignIn(const AuthCredentials &credentials, std::optional<AuthSession> before);

    AuthWait m_wait = AuthWait::none;
    QString m_waitServer;
    HttpCancelToken m_signInCancel;
    std::optional<AuthSession> m_beforeSignIn;
};

// The screens' reach to the one AuthController of the root scope.
class AuthControllerHandle : public ControllerHandle {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthController *controller READ controller NOTIFY controllerChanged)
public:
    [[nodiscard]] AuthController *controller() const { return controllerAs<AuthController>(); }
    explicit AuthControllerHandle(QObject *parent = nullptr);
};
