/*
 * Runs the sign-in life cycle: the start-up decision, manual login, account switch, removal and
 * logout. Each operation is a coroutine that takes a lifetime token and a Ref up front, awaits use
 * cases, checks the token and only then publishes a value, from which AuthGateState picks the
 * screen. Beside that value runs a separate wait state telling the loading page what is pending.
 * Sign-ins share one cancel token and one remembered earlier session, both set by beginSignIn()
 * and used by cancelSignIn(). The secure store also records whether the active credentials were
 * managed or manual.
 */
#include "presentation/controllers/auth_controller.h"

#include "core/errors/app_exception.h"
#include "domain/usecases/authenticate_user.h"
#include "domain/usecases/get_saved_accounts.h"
#include "domain/usecases/logout.h"
#include "domain/usecases/remove_account.h"
#include "domain/usecases/restore_session.h"
#include "domain/usecases/switch_account.h"
#include "platform/async/start_detached.h"
#include "platform/store/secure_storage.h"
#include "features/provisioning/provisioning_log.h"
#include "platform/log/debug_log.h"
#include "presentation/controllers/auth_providers.h"

#include <utility>

namespace {

constexpr QStringView kAuthTag = u"AuthController";

using SessionValue = AsyncValue<std::optional<AuthSession>>;

// The storage pointer is taken by value, so the coroutine frame keeps the store alive while the
// write is suspended.
QCoro::Task<> writeSource(std::shared_ptr<SecureStorage> storage, XtreamSource source)
{
    auto write = storage->write(QString::fromLatin1(AuthController::xtreamSourceKey), xtreamSourceName(source));
    co_await std::move(write);
}

QCoro::Task<> deleteSource(std::shared_ptr<SecureStorage> storage)
{
    auto removal = storage->remove(QString::fromLatin1(AuthController::xtreamSourceKey));
    co_await std::move(removal);
}

// A user's own sign-in: the session once the account is recorded as entered by hand.
QCoro::Task<AuthSession> signInManually(QCoro::Task<AuthSession> signIn, std::shared_ptr<SecureStorage> storage)
{
    // A failed sign-in throws here, before the source record is touched. A failed write throws
    // too, so the caller gets an error even though the account was accepted.
    AuthSession signedIn = co_await std::move(signIn);
    auto record = writeSource(storage, XtreamSource::manual);
    co_await std::move(record);
    co_return signedIn;
}

} // namespace

AuthGateState AuthGateState::fromValue(const AsyncValue<std::optional<AuthSession>> &value)
{
    switch (value.status()) {
    case SessionValue::Status::Loading: return loading();
    case SessionValue::Status::Error: return login(userMessageFor(value.error()));
    case SessionValue::Status::Data: break;
    }
    // Two levels can be empty: the pointer when there is no data, and the optional when the data
    // says nobody is signed in. Both end in a login screen without a message.
    const std::optional<AuthSession> *session = value.value();
    if (session && *session)
        return home(**session);
    return login();
}

AuthController::AuthController() = default;
AuthController::~AuthController() = default;

AuthControllerHandle::AuthControllerHandle(QObject *parent)
    : ControllerHandle(authControllerProvider, parent)
{}

// Empty during any loading phase too, because currentSession() reports none then; bound text goes
// blank while an account switch runs.
QString AuthController::serverUrl() const
{
    const auto session = currentSession();
    return session ? session->credentials.baseUrl : QString();
}

QString AuthController::username() const
{
    const auto session = currentSession();
    return session ? session->credentials.username : QString();
}

// login() takes its strings by value, so the running coroutine does not depend on these references
// after the call returns.
void AuthController::submitLogin(const QString &baseUrl, const QString &username, const QString &password)
{
    startDetached(login(baseUrl, username, password), kAuthTag, u"login");
}

void AuthController::switchTo(const QString &baseUrl, const QString &username, const QString &password)
{
    startDetached(switchAccount(AuthCredentials{baseUrl, username, password}), kAuthTag, u"switch account");
}

// The password is left empty, so the account has to be matched by server and user name alone.
void AuthController::remove(const QString &baseUrl, const QString &username)
{
    startDetached(removeAccount(AuthCredentials{baseUrl, username, QString()}), kAuthTag, u"remove account");
}

void AuthController::signOut() { startDetached(logout(), kAuthTag, u"logout"); }

// Keep the cases in step with waitText(): a wait value without a case yields an empty string.
QString AuthController::waitKey() const
{
    switch (m_wait) {
    case AuthWait::deviceAccount: return QStringLiteral("auth_wait_device_account");
    case AuthWait::savedAccount: return QStringLiteral("auth_wait_saved_account");
    case AuthWait::signIn: return QStringLiteral("auth_wait_sign_in");
    case AuthWait::none: break;
    }
    return QString();
}

QString AuthController::waitText() const
{
    switch (m_wait) {
    case AuthWait::deviceAccount: return QStringLiteral("Asking the provisioning server for this device's account...");
    case AuthWait::savedAccount: return QStringLiteral("Signing in to your saved account...");
    case AuthWait::signIn: return QStringLiteral("Signing in to %1... Press Back to cancel.");
    case AuthWait::none: break;
    }
    return QString();
}

void AuthController::setWait(AuthWait wait, QString server)
{
    // The server is compared as well, since two sign-ins in a row share the same wait: going from
    // server A to server B must still notify. Callers that omit the server clear the old address.
    if (wait == m_wait && server == m_waitServer)
        return;
    m_wait = wait;
    m_waitServer = std::move(server);
    emit waitChanged();
}

HttpCancelToken AuthController::beginSignIn(const AuthCredentials &credentials, std::optional<AuthSession> before)
{
    // The earlier sign-in is cancelled through its own token before a fresh one replaces it;
    // reusing the cancelled token would hand the new request one that is already cancelled.
    m_signInCancel.cancel();
    m_signInCancel = HttpCancelToken();
    m_beforeSignIn = std::move(before);
    setWait(AuthWait::signIn, credentials.baseUrl);
    return m_signInCancel;
}

// Accepts only the wait that canCancelWait() reports, so the start-up waits cannot be cancelled
// here.
bool AuthController::cancelSignIn()
{
    if (m_wait != AuthWait::signIn)
        return false;
    logDebug(kAuthTag, QStringLiteral("Sign-in cancelled by the user."));
    m_signInCancel.cancel();
    // The operation in flight goes stale: it publishes nothing when its request ends.
    (void)newOperationToken();
    setWait(AuthWait::none);
    // Moves the remembered session out, leaving the member empty. If account A was signed in, the
    // gate returns to A's home; if nobody was, it shows login without an error.
    setData(std::exchange(m_beforeSignIn, std::nullopt));
    // Needed here because the abandoned operation returns at its token check, before its own
    // invalidate.
    ref().invalidate(savedAccountsProvider);
    return true;
}

std::optional<AuthSession> AuthController::currentSession() const
{
    // Loading and error are ruled out first, so a value left over from before an operation never
    // counts as signed in.
    if (state().isLoading() || state().hasError())
        return std::nullopt;
    const std::optional<AuthSession> *session = state().value();
    return session ? *session : std::nullopt;
}

QCoro::Task<std::optional<AuthSession>> AuthController::build(Ref ref)
{
    // A failure here (the service throws instead of answering) fails the build.
    const auto configService = ref.read(deviceXtreamConfigServiceProvider);
    setWait(AuthWait::deviceAccount);
    auto fetch = configService->fetchForCurrentDevice();
    const DeviceXtreamConfigResult managed = co_await std::move(fetch);
    // After each await the scope may be gone, so this check comes before any further use of the
    // members or the ref.
    if (!ref.mounted())
        co_return std::nullopt;
    setWait(AuthWait::savedAccount);

    logDebug(kAuthTag, QStringLiteral("Managed bootstrap result: status=") + deviceXtreamConfigStatusName(managed.status)
                       + QStringLiteral(", code=")
                       + (managed.statusCode ? QString::number(*managed.statusCode) : QStringLiteral("none"))
                       + QStringLiteral(", message=") + oneLineForLog(managed.message));

    const auto storage = ref.read(secureStorageProvider);
    // Only a successful managed sign-in returns from inside the switch. The other outcomes break
    // out and go on to the saved account.
    switch (managed.status) {
    case DeviceXtreamConfigStatus::managed: {
        logDebug(kAuthTag, QStringLiteral("Attempting auto-login with managed Xtream credentials."));
        std::optional<AuthSession> session;
        bool appError = false;
        bool failed = false;
        try {
            const auto useCase = ref.read(authenticateUserUseCaseProvider);
            // Missing credentials become empty ones and go through the use case like any others,
            // so there is no separate path for a managed answer without an account.
            auto signIn = useCase->call(managed.credentials.value_or(AuthCredentials{}).normalized());
            AuthSession signedIn = co_await std::move(signIn);
            auto record = writeSource(storage, XtreamSource::managed);
            co_await std::move(record);
            // Set last, so a failed source write also counts as a failed managed sign-in and leads
            // to the fallback.
            session = std::move(signedIn);
        } catch (const AppException &) {
            // Both handlers fall back in the same way; the extra flag only selects the log text.
            failed = true;
            appError = true;
        } catch (...) {
            failed = true;
        }
        if (!ref.mounted())
            co_return std::nullopt;
        if (!failed) {
            setWait(AuthWait::none);
            co_return session;
        }
        logDebug(kAuthTag,
                 appError ? QStringLiteral("Managed credentials failed Xtream auth, falling back to manual login.")
                          : QStringLiteral("Managed startup hit unexpected auth error, falling back to manual login."));
        break;
    }
    case DeviceXtreamConfigStatus::manual:
        logDebug(kAuthTag, QStringLiteral("Managed API requested manual mode; showing manual login."));
        break;
    case DeviceXtreamConfigStatus::retryableError:
        logDebug(kAuthTag, QStringLiteral("Managed API retryable error; falling back to manual login."));
        break;
    }

    // Recorded before the restore and whatever its result. It stands outside the try block, so a
    // store failure here fails the whole build.
    auto record = writeSource(storage, XtreamSource::manual);
    co_await std::move(record);
    if (!ref.mounted())
        co_return std::nullopt;
    std::optional<AuthSession> restored;
    try {
        const auto restore = ref.read(restoreSessionUseCaseProvider);
        auto call = restore->call();
        restored = co_await std::move(call);
    } catch (const ExpiredAccountException &) {
        // The login page says why.
        if (ref.mounted())
            setWait(AuthWait::none);
        // Fails the build, so the published error reaches the gate as a login message. Other
        // AppExceptions below end as plain "nobody signed in".
        throw;
    } catch (const AppException &) {
        // Time-out, network or parsing trouble: nobody is signed in; the account stays saved.
        restored.reset();
    }
    if (ref.mounted())
        setWait(AuthWait::none);
    co_return restored;
}

QCoro::Task<> AuthController::login(QString baseUrl, QString username, QString password)
{
    const AuthCredentials credentials = AuthCredentials{baseUrl, username, password}.normalized();
    // Checked before beginSignIn(), so an invalid form leaves the wait and the cancel token as
    // they were.
    if (!credentials.isValid()) {
        setState(SessionValue::error(std::make_exception_ptr(ValidationException())));
        co_return;
    }
    // Held as locals so that the check after the await does not need the controller itself, which
    // may have been destroyed by then.
    const LifetimeToken alive = operationToken();
    const Ref scope = ref();
    // Must run before loading is published: currentSession() is empty while loading, and a cancel
    // would then have no session to go back to.
    const HttpCancelToken cancel = beginSignIn(credentials, currentSession());
    setState(SessionValue::loading());

    std::optional<AuthSession> session;
    std::exception_ptr error;
    try {
        const auto useCase = scope.read(authenticateUserUseCaseProvider);
        auto signIn = signInManually(useCase->call(credentials, cancel), scope.read(secureStorageProvider));
        session = co_await std::move(signIn);
    } catch (...) {
        // Kept instead of published at once, because the operation may be stale; an error caused
        // by cancelling is dropped by the check below.
        error = std::current_exception();
    }
    if (!alive)
        co_return;
    // The wait ends before the value is published, so observers of the new value no longer see a
    // cancellable wait.
    setWait(AuthWait::none);
    if (error)
        setState(SessionValue::error(error));
    else
        setData(session);
    ref().invalidate(savedAccountsProvider);
}

QCoro::Task<bool> AuthController::switchAccount(AuthCredentials credentials)
{
    const AuthCredentials normalized = credentials.normalized();
    const LifetimeToken alive = operationToken();
    std::optional<AuthSession> previous;
    if (state().isLoading()) {
        // A pending build or operation settles first.
        try {
            // currentSession() would give none while loading, so the earlier session is taken from
            // the settled value. If that operation failed, there is no session to return to.
            auto settled = future();
            previous = co_await std::move(settled);
        } catch (...) {
            previous.reset();
        }
        if (!alive)
            co_return false;
    } else {
        previous = currentSession();
    }

    // Nothing has been published as loading yet. With account A signed in, invalid input publishes
    // A again; with nobody signed in it publishes the validation error.
    if (!normalized.isValid()) {
        if (previous)
            setData(previous);
        else
            setState(SessionValue::error(std::make_exception_ptr(ValidationException())));
        co_return false;
    }

    const Ref scope = ref();
    const HttpCancelToken cancel = beginSignIn(normalized, previous);
    setState(SessionValue::loading());
    std::optional<AuthSession> session;
    std::exception_ptr error;
    try {
        const auto useCase = scope.read(switchAccountUseCaseProvider);
        auto signIn = signInManually(useCase->call(normalized, cancel), scope.read(secureStorageProvider));
        session = co_await std::move(signIn);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive)
        co_return false;
    setWait(AuthWait::none);
    // The error is published only when there is no earlier session. Otherwise that session returns
    // and the caller learns of the failure from the false result.
    if (session)
        setData(session);
    else if (previous)
        setData(previous);
    else
        setState(SessionValue::error(error));
    ref().invalidate(savedAccountsProvider);
    co_return session.has_value();
}

QCoro::Task<> AuthController::removeAccount(AuthCredentials credentials)
{
    const AuthCredentials normalized = credentials.normalized();
    // Taken before the removal and before loading is published, as it decides whether the session
    // has to change at all.
    const std::optional<AuthSession> current = currentSession();
    const bool wasSignedIn = current && current->credentials.isSameAccount(normalized);
    const LifetimeToken alive = operationToken();
    const Ref scope = ref();

    const auto remove = scope.read(removeAccountUseCaseProvider);
    const auto list = scope.read(getSavedAccountsUseCaseProvider);
    auto removal = remove->call(normalized);
    co_await std::move(removal);
    auto listing = list->call();
    const QList<AuthCredentials> remaining = co_await std::move(listing);
    // The account is already gone from the store at this point; a stale operation just publishes
    // nothing.
    if (!alive)
        co_return;
    ref().invalidate(savedAccountsProvider);
    // Removing an account other than the active one refreshes the list and leaves the session
    // alone.
    if (!wasSignedIn)
        co_return;
    if (remaining.isEmpty()) {
        setData(std::nullopt);
        co_return;
    }

    // The active account was removed but others remain, so the restore use case decides who is
    // signed in next.
    setState(SessionValue::loading());
    std::optional<AuthSession> restored;
    std::exception_ptr error;
    try {
        const auto restore = scope.read(restoreSessionUseCaseProvider);
        const auto storage = scope.read(secureStorageProvider);
        // An expired account is reported after the source record is forgotten.
        std::exception_ptr expired;
        try {
            auto call = restore->call();
            restored = co_await std::move(call);
        } catch (const ExpiredAccountException &) {
            expired = std::current_exception();
        }
        // C++ forbids co_await inside a catch block, so the exception is carried out here, the
        // record is deleted, and the rethrow lands in the outer handler.
        if (expired) {
            auto forget = deleteSource(storage);
            co_await std::move(forget);
            std::rethrow_exception(expired);
        }
        // The record follows the outcome: manual for a restored account, no record when nobody is
        // signed in.
        if (restored) {
            auto record = writeSource(storage, XtreamSource::manual);
            co_await std::move(record);
        } else {
            auto forget = deleteSource(storage);
            co_await std::move(forget);
        }
    } catch (...) {
        // Unlike build(), a time-out or network failure during this restore is published as an
        // error.
        error = std::current_exception();
    }
    if (!alive)
        co_return;
    if (error)
        setState(SessionValue::error(error));
    else
        setData(restored);
}

QCoro::Task<> AuthController::logout()
{
    const LifetimeToken alive = operationToken();
    const Ref scope = ref();
    const auto useCase = scope.read(logoutUseCaseProvider);
    const auto storage = scope.read(secureStorageProvider);
    // The session is ended before its source record is deleted. If either step throws, nothing is
    // published and the current value stays.
    auto signOut = useCase->call();
    co_await std::move(signOut);
    auto forget = deleteSource(storage);
    co_await std::move(forget);
    if (!alive)
        co_return;
    setData(std::nullopt);
    ref().invalidate(savedAccountsProvider);
}

#include "moc_auth_controller.cpp"
