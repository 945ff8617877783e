/*
 * Keeps the state and rules behind the login form and the saved-accounts section. Edits go through
 * one setter path into a draft that is mirrored in a provider, and submit() hands the draft to the
 * auth controller. Results come back through two provider subscriptions, which show errors as
 * snack bars and rebuild the account rows with their active marks. Without a container the form
 * still holds its text, while sign-in and account actions do nothing. The keyboard and removal
 * coroutines may resume after the screen is gone, so they check for that before touching members.
 */
#include "presentation/screens/auth/login_screen_state.h"

#include "core/errors/app_exception.h"
#include "platform/async/start_detached.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/utils/account_texts.h"
#include "presentation/widgets/credential_field_keyboard.h"

#include <algorithm>
#include <exception>

// KeepAlive matters because the screen reads this provider once and writes to it without ever
// listening, so no subscription of its own would hold the draft between two screens.
const StateProvider<LoginDraft> loginDraftProvider(LoginDraft{}, ProviderOptions(ProviderLifetime::KeepAlive,
                                                                                 QStringLiteral("loginDraftProvider")));

// Works from the special cases to the general ones. A non-TV viewport of 800 x 400 is landscape
// and below 560 high, so it is compact: content width is 800 - 24 = 776 clamped to 680, the logo
// is 76, fields are 50, the form is limited to 520 and the text range is 0.78 to 0.82.
LoginLayout LoginLayout::forViewport(bool tv, double width, double height, bool keyboardFocusHighlight)
{
    LoginLayout layout;
    const bool landscape = width > height;
    const bool shortLandscape = landscape && height < 560;
    // Landscape turns compact below a height of 560, portrait only below 500. The TV layout is
    // never compact.
    layout.compact = !tv && (shortLandscape || height < 500);
    const bool wide = width >= 1000;
    // The early return leaves textScaleRange unset for TV, so textScale() answers 1 there whatever
    // the focus highlight says.
    if (tv) {
        layout.maxContentWidth = wide ? 1380 : 1180;
        layout.maxFormWidth = 560;
        layout.logoHeight = wide ? 110 : 92;
        layout.fieldHeight = wide ? 62 : 58;
        return layout;
    }
    if (layout.compact) {
        // A width of 600 gives 576. The lower bound of 320 wins on viewports narrower than 344,
        // where the content limit is wider than the margin would allow.
        layout.maxContentWidth = shortLandscape ? std::clamp(width - 24, 320.0, 680.0) : 420;
        layout.logoHeight = 76;
        layout.fieldHeight = 50;
    }
    if (width >= 600)
        layout.maxFormWidth = 520;
    // Both upper bounds lie below 1, so setting a range shrinks the text. A tall desktop window
    // gets the range to 0.92 through the highlight flag alone.
    if (keyboardFocusHighlight || shortLandscape)
        layout.textScaleRange = layout.compact ? std::pair(0.78, 0.82) : std::pair(0.78, 0.92);
    return layout;
}

LoginScreenState::LoginScreenState(QObject *parent)
    : LoginScreenState(ProviderContainer::root(), parent)
{}

// The snack bar connection is made before the container check, so messages still reach the page
// without a container. Everything after the check needs one.
LoginScreenState::LoginScreenState(ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_accounts(this)
{
    connect(&m_snackBars, &SnackBarHostState::currentChanged, this, &LoginScreenState::snackBarChanged);
    if (!m_container)
        return;
    m_draft = m_container->read(loginDraftProvider);
    // The session decides which saved account counts as active, so an auth change has to rebuild
    // the account rows too, not only refresh the loading flag. The error is shown first, before
    // handlers of authChanged run.
    m_authSubscription = m_container->listen(authControllerProvider,
                                             [this](const std::optional<AsyncValue<std::optional<AuthSession>>> &,
                                                    const AsyncValue<std::optional<AuthSession>> &next) {
                                                 if (next.hasError())
                                                     showSnackBar(userMessageFor(next.error()));
                                                 emit authChanged();
                                                 followSavedAccounts();
                                             });
    // The delivered value is ignored, because followSavedAccounts() reads the provider itself and
    // so serves both subscriptions and the first call below.
    m_accountsSubscription = m_container->listen(
        savedAccountsProvider, [this](const AsyncValue<QList<AuthCredentials>> &) { followSavedAccounts(); });
    // Fills the section from the provider's present state instead of waiting for its first change.
    followSavedAccounts();
}

LoginScreenState::~LoginScreenState()
{
    // Disposed before anything else, so a coroutine that resumes from here on finds its token out
    // of date.
    m_guard.dispose();
    // A container that is shutting down must not be written to, so the draft is stored only while
    // it still runs.
    if (m_container && !m_container->isShuttingDown())
        saveDraft();
}

void LoginScreenState::saveDraft()
{
    if (m_container)
        m_container->set(loginDraftProvider, m_draft);
}

// The single way to change the draft. An equal draft stops here, which keeps a QML field that is
// bound to the property and also writes to it from looping. The provider is written before the
// signal, so a handler that reads the provider finds the new text.
void LoginScreenState::setDraft(LoginDraft draft)
{
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    saveDraft();
    emit draftChanged();
}

// Changes one member of a copy and passes on the whole draft, so comparing, storing and notifying
// stay in setDraft(). The other field setters work the same way.
void LoginScreenState::setServer(const QString &text)
{
    LoginDraft next = m_draft;
    next.server = text;
    setDraft(std::move(next));
}

void LoginScreenState::setUsername(const QString &text)
{
    LoginDraft next = m_draft;
    next.username = text;
    setDraft(std::move(next));
}

void LoginScreenState::setPassword(const QString &text)
{
    LoginDraft next = m_draft;
    next.password = text;
    setDraft(std::move(next));
}

void LoginScreenState::setM3uUrl(const QString &text)
{
    LoginDraft next = m_draft;
    next.m3uUrl = text;
    setDraft(std::move(next));
}

void LoginScreenState::setMode(LoginInputMode mode)
{
    LoginDraft next = m_draft;
    next.mode = mode;
    setDraft(std::move(next));
}

void LoginScreenState::toggleShowPassword()
{
    m_showPassword = !m_showPassword;
    emit showPasswordChanged();
}

// Read from the provider on each call and not cached, so QML learns of a change only through
// authChanged, which the auth subscription emits.
bool LoginScreenState::isLoading() const
{
    if (!m_container)
        return false;
    return m_container->read(authControllerProvider).isLoading();
}

void LoginScreenState::setTvMode(bool tv)
{
    if (tv == m_tvMode)
        return;
    m_tvMode = tv;
    updateLayout();
    emit tvModeChanged();
    // isSavedAccountsVisible() depends on the TV flag, so its notify signal has to fire here
    // although the accounts are unchanged.
    emit savedAccountsChanged();
}

void LoginScreenState::setViewportSize(QSizeF size)
{
    if (size == m_viewport)
        return;
    m_viewport = size;
    updateLayout();
}

void LoginScreenState::setKeyboardFocusHighlight(bool on)
{
    if (on == m_keyboardFocusHighlight)
        return;
    m_keyboardFocusHighlight = on;
    updateLayout();
}

// layoutChanged is also the notify signal of the viewport and highlight properties, so it is
// emitted even when the computed sizes come out the same.
void LoginScreenState::updateLayout()
{
    m_layout = LoginLayout::forViewport(m_tvMode, m_viewport.width(), m_viewport.height(), m_keyboardFocusHighlight);
    emit layoutChanged();
}

// Clamps a fixed scale of 1, so with the ranges set by forViewport() the result is the upper
// bound: 0.82 when compact, otherwise 0.92.
double LoginScreenState::textScale() const
{
    if (!m_layout.textScaleRange)
        return 1.0;
    return std::clamp(1.0, m_layout.textScaleRange->first, m_layout.textScaleRange->second);
}

// With the page at 0, a viewport of 600 and an item at 700 that is 56 high, the bottom edge asks
// for 700 + 56 - 600 = 156. Content of 1000 allows offsets up to 400, so 156 stands. An item
// already in full view keeps the present offset.
double LoginScreenState::revealOffset(double itemY, double itemHeight, double contentY, double viewportHeight,
                                      double contentHeight) const
{
    double offset = contentY;
    if (itemY + itemHeight > offset + viewportHeight)
        offset = itemY + itemHeight - viewportHeight;
    // Tested after the bottom edge so that the top wins: an item taller than the viewport shows
    // its beginning.
    if (itemY < offset)
        offset = itemY;
    // The inner max keeps the upper bound from going negative when the content is shorter than the
    // viewport, since clamp needs its bounds in order.
    return std::clamp(offset, 0.0, std::max(0.0, contentHeight - viewportHeight));
}

int LoginScreenState::arrowFocusStep(int key) const
{
    if (m_tvMode || m_keyboardOpen)
        return 0;
    if (key == Qt::Key_Down)
        return 1;
    if (key == Qt::Key_Up)
        return -1;
    return 0;
}

QString LoginScreenState::serverHint() { return credentialServerHint(); }

QString LoginScreenState::m3uHint() { return credentialM3uHint(); }

QString LoginScreenState::text(const char *key, const char *fallback) const
{
    const QString english = QString::fromUtf8(fallback);
    if (!m_container)
        return english;
    // A failure to read the translations costs only the translation: labels and prompts fall back
    // to the English text.
    try {
        return lookupTranslation(m_container->read(translationsProvider), QString::fromUtf8(key), english);
    } catch (...) {
        return english;
    }
}

void LoginScreenState::showSnackBar(const QString &message)
{
    m_snackBars.show(message);
    emit snackBarRequested(message);
}

// Xtream mode sends the three fields as they are. M3U mode first takes the link apart and then
// signs in, or switches the form to the detected server, or just explains the problem. Errors of
// the sign-in itself arrive later through the auth subscription.
void LoginScreenState::submit()
{
    if (!m_container)
        return;
    saveDraft();
    AuthController *auth = m_container->notifier(authControllerProvider);
    if (m_draft.mode == LoginInputMode::Xtream) {
        auth->submitLogin(m_draft.server, m_draft.username, m_draft.password);
        return;
    }
    TranslationMap translations;
    try {
        translations = m_container->read(translationsProvider);
    } catch (...) {
        // The link can be parsed without translations, so a failed read must not block the
        // sign-in.
        translations = nullptr;
    }
    const M3uLinkFields link = readM3uLinkFields(m_draft.m3uUrl, translations);
    // A link that carries credentials signs in like the Xtream form, but the draft keeps its mode
    // and link.
    if (link.credentials) {
        auth->submitLogin(link.credentials->baseUrl, link.credentials->username, link.credentials->password);
        return;
    }
    // The link named a server but gave no usable credentials. The form moves to Xtream with the
    // server filled in, so the user has only the rest to complete; a user name or password typed
    // earlier stays.
    if (!link.detectedServer.isEmpty()) {
        LoginDraft next = m_draft;
        next.mode = LoginInputMode::Xtream;
        next.server = link.detectedServer;
        setDraft(std::move(next));
    }
    showSnackBar(link.message);
}

bool LoginScreenState::beginKeyboard()
{
    if (m_keyboardOpen)
        return false;
    m_keyboardOpen = true;
    emit keyboardOpenChanged();
    return true;
}

void LoginScreenState::abandonKeyboard()
{
    if (!m_keyboardOpen)
        return;
    m_keyboardOpen = false;
    emit keyboardOpenChanged();
}

LoginScreenState::KeyboardFollowUp LoginScreenState::finishKeyboard(Field field, const QString &typed, bool submitted)
{
    // Cleared before the field is written, so handlers of draftChanged already see the keyboard as
    // closed.
    abandonKeyboard();
    switch (field) {
    case Field::Server: setServer(typed); break;
    case Field::Username: setUsername(typed); break;
    case Field::Password: setPassword(typed); break;
    case Field::M3u: setM3uUrl(typed); break;
    }
    // The text has been written by now, so closing without submitting keeps what was typed.
    if (!submitted)
        return KeyboardFollowUp::FocusField;
    if (field == Field::Server || field == Field::Username)
        return KeyboardFollowUp::FocusNext;
    // A submit may remove the screen, so nothing after this call may use a member.
    submit();
    return KeyboardFollowUp::Submit;
}

QString LoginScreenState::fieldText(Field field) const
{
    switch (field) {
    case Field::Server: return m_draft.server;
    case Field::Username: return m_draft.username;
    case Field::Password: return m_draft.password;
    case Field::M3u: return m_draft.m3uUrl;
    }
    return {};
}

TvKeyboardDialogRequest LoginScreenState::keyboardRequest(Field field) const
{
    // The cast below goes by number, so both enums must list the fields in the same order. The
    // check covers the first and the last value; keep the ones between aligned when adding a
    // field.
    static_assert(int(Field::Server) == int(CredentialField::Server) && int(Field::M3u) == int(CredentialField::M3u));
    return credentialKeyboardRequest(CredentialField(int(field)), fieldText(field), !m_showPassword,
                                     interfaceIsArabic(m_container),
                                     [this](const char *key, const char *fallback) { return text(key, fallback); });
}

void LoginScreenState::openKeyboard(Field field, QQuickItem *context)
{
    startDetached(runKeyboard(field, QPointer<QQuickItem>(context)), u"LoginScreen", u"on-screen keyboard");
}

QCoro::Task<> LoginScreenState::runKeyboard(Field field, QPointer<QQuickItem> context)
{
    // The context is tested first, so a missing item does not leave the keyboard marked as open.
    if (!context || !beginKeyboard())
        co_return;
    QCoro::Task<TvKeyboardRun> showing = runTvKeyboard(context.data(), m_guard.token(), keyboardRequest(field));
    const TvKeyboardRun run = co_await std::move(showing);
    // The screen may no longer exist here, so this return comes before any member is used.
    if (run.ownerGone)
        co_return;
    if (!run.result) {
        abandonKeyboard();
        // The flag is already cleared, so the keyboard can be opened again. The failure goes on to
        // the detached runner, and keyboardClosed is not emitted for it.
        if (run.failure)
            std::rethrow_exception(run.failure);
        emit keyboardClosed(field, KeyboardFollowUp::FocusField);
        co_return;
    }
    // Taken before finishKeyboard(), because after a submit m_guard itself may be gone and only a
    // local token can be asked.
    const LifetimeToken alive = m_guard.token();
    const KeyboardFollowUp next = finishKeyboard(field, run.result->text, run.result->submitted);
    // A submit may have taken the screen away.
    if (alive.isCurrent())
        emit keyboardClosed(field, next);
}

LoginScreenState::KeyboardFollowUp LoginScreenState::enterKeyFollowUp(Field field) const
{
    return field == Field::Server || field == Field::Username ? KeyboardFollowUp::FocusNext
                                                              : KeyboardFollowUp::FocusField;
}

std::optional<AuthCredentials> LoginScreenState::signedInAccount() const
{
    if (!m_container)
        return std::nullopt;
    const auto value = m_container->read(authControllerProvider);
    // Two layers can be empty: the pointer is null while there is no value, and the optional it
    // points to is empty when nobody is signed in. Both give nullopt.
    const std::optional<AuthSession> *session = value.value();
    if (!session || !*session)
        return std::nullopt;
    return (*session)->credentials;
}

// Turns the provider's value into a status, an error text and the model's rows. Only a loaded list
// touches the rows; while loading or after an error the model keeps the previous ones and just the
// status changes.
void LoginScreenState::followSavedAccounts()
{
    if (!m_container)
        return;
    const auto value = m_container->read(savedAccountsProvider);
    if (value.hasError()) {
        m_accountsStatus = SavedAccountsStatus::Failed;
        m_accountsError = userMessageFor(value.error());
    } else if (const QList<AuthCredentials> *list = value.value()) {
        const std::optional<AuthCredentials> signedIn = signedInAccount();
        QList<bool> active;
        active.reserve(list->size());
        // Builds one flag per account at the same index as the list. With nobody signed in they
        // are all false.
        for (const AuthCredentials &account : *list)
            active.append(signedIn && account.isSameAccount(*signedIn));
        m_accounts.setAccounts(*list, std::move(active));
        m_accountsStatus = list->isEmpty() ? SavedAccountsStatus::Empty : SavedAccountsStatus::Accounts;
        m_accountsError.clear();
    } else {
        m_accountsStatus = SavedAccountsStatus::Loading;
        m_accountsError.clear();
    }
    emit savedAccountsChanged();
}

bool LoginScreenState::isSavedAccountsVisible() const
{
    // Loading and Failed count as visible outside TV too, so the error and its retry can be
    // reached.
    return m_tvMode || m_accountsStatus != SavedAccountsStatus::Empty;
}

void LoginScreenState::retrySavedAccounts()
{
    if (m_container)
        m_container->invalidate(savedAccountsProvider);
}

void LoginScreenState::switchAccount(int row)
{
    // The row comes from QML and may be out of date, hence the range check. A running sign-in or
    // removal blocks switching, so two account changes do not overlap from this screen.
    if (!m_container || row < 0 || row >= m_accounts.rowCount() || isLoading() || m_removing)
        return;
    const AuthCredentials account = m_accounts.accounts().at(row);
    AuthController *auth = m_container->notifier(authControllerProvider);
    startDetached(auth->switchAccount(account), u"LoginScreen", u"switching account");
}

QString LoginScreenState::removalPrompt(int row) const
{
    if (row < 0 || row >= m_accounts.rowCount())
        return {};
    const QString label = m_accounts.sentenceLabel(row);
    const AuthCredentials &account = m_accounts.accounts().at(row);
    // Asks the auth provider at the time of the prompt, so the choice of warning follows the
    // present session and not the marks stored in the model.
    const std::optional<AuthCredentials> active = signedInAccount();
    if (active && account.isSameAccount(*active))
        return text("remove_active_account_warning", "You are removing the active account:") + QStringLiteral("\n\n")
               + label + QStringLiteral("\n\n")
               + text("remove_active_account_effect",
                      "The app will switch to another saved account if available, or return to login.");
    return text("remove_account_prompt", "Remove") + QLatin1Char(' ') + label + QLatin1Char('?');
}

void LoginScreenState::removeAccount(int row)
{
    startDetached(removeAccountAt(row), u"LoginScreen", u"removing account");
}

// Removes the account, reloads the list to see whether it is really gone, and only then reports
// and moves focus. Each wait is followed by a token check, because the screen may have been closed
// meanwhile.
QCoro::Task<> LoginScreenState::removeAccountAt(int row)
{
    if (!m_container || m_removing || row < 0 || row >= m_accounts.rowCount())
        co_return;
    // The token, the account and the container pointer are held as locals, which live in the
    // coroutine's frame and stay usable when the model or the screen changes during a wait.
    const LifetimeToken alive = m_guard.token();
    const AuthCredentials account = m_accounts.accounts().at(row);
    ProviderContainer *container = m_container;
    AuthController *auth = container->notifier(authControllerProvider);
    // Set before the first wait, so a second call returns at the check above.
    m_removing = true;
    emit removingChanged();
    std::optional<QString> message;
    bool removed = false;
    try {
        QCoro::Task<> removing = auth->removeAccount(account);
        co_await std::move(removing);
        if (!alive.isCurrent())
            co_return;
        QCoro::Task<QList<AuthCredentials>> reloading = container->future(savedAccountsProvider);
        const QList<AuthCredentials> fresh = co_await std::move(reloading);
        if (!alive.isCurrent())
            co_return;
        const bool stillThere = std::any_of(fresh.begin(), fresh.end(),
                                            [&account](const AuthCredentials &a) { return a.isSameAccount(account); });
        removed = !stillThere;
        // Three outcomes: an account still listed gives an error, one that is gone with others
        // left gives a confirmation, and removing the last one gives no message.
        if (stillThere)
            message = text("unable_remove_account", "Unable to remove account. Please try again.");
        else if (!fresh.isEmpty())
            message = text("account_removed", "Account removed.");
    } catch (...) {
        // removed stays false here, so the rows and the focus are left alone after a failure.
        message = userMessageFor(std::current_exception());
    }
    // The catch block can be reached after the screen is gone, so the token is checked again for
    // that path.
    if (!alive.isCurrent())
        co_return;
    if (message)
        showSnackBar(*message);
    m_removing = false;
    emit removingChanged();
    if (removed) {
        // Refreshes the model now, so that rowCount() below counts the rows without the removed
        // one even if the subscription has not reported yet.
        followSavedAccounts();
        const int next = rowFocusedAfterRemoval(row, m_accounts.rowCount());
        emit focusAfterRemoval(next, m_draft.mode == LoginInputMode::Xtream ? Field::Server : Field::M3u);
    }
}

// With rows 0 to 2, removing row 2 leaves two, and 2 is clamped to row 1. Removing row 0 keeps 0,
// which now holds the former row 1.
int LoginScreenState::rowFocusedAfterRemoval(int removedRow, int remaining)
{
    if (remaining <= 0)
        return -1;
    return std::clamp(removedRow, 0, remaining - 1);
}

void LoginScreenState::chooseLanguage(const QString &code)
{
    if (m_container)
        m_container->notifier(languageProvider)->chooseLanguage(code);
}

#include "moc_login_screen_state.cpp"
