/*
 * Builds account credentials from either three typed fields or a link, and lets an on-screen
 * keyboard fill those fields. Setters store the text and emit one shared change signal; submit()
 * reads the fields of the current mode and either keeps the result or shows a message.
 * openKeyboard() starts runKeyboard() detached, which passes the typed text to finishKeyboard()
 * and then submits or reports where focus goes. askForAccount() is the caller's side: it opens the
 * popup and rebuilds the credentials from its answer, using the same three keys that resultMap()
 * writes.
 */
#include "presentation/screens/settings/add_account_dialog_state.h"

#include "platform/async/start_detached.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/utils/account_texts.h"
#include "presentation/widgets/credential_field_keyboard.h"
#include "presentation/widgets/modal_popups.h"

#include <QQuickItem>

#include <exception>

AddAccountDialogState::AddAccountDialogState(QObject *parent)
    : AddAccountDialogState(ProviderContainer::root(), parent)
{}

AddAccountDialogState::AddAccountDialogState(ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{}

// runTvKeyboard() holds a token of this guard. After the dispose, a keyboard still open is
// reported as ownerGone and runKeyboard() leaves without touching members.
AddAccountDialogState::~AddAccountDialogState() { m_guard.dispose(); }

void AddAccountDialogState::setMode(InputMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit formChanged();
}

void AddAccountDialogState::setServer(const QString &text)
{
    // The text field shows this value and also writes its edits back here, so unchanged text has
    // to stop at this point for the round trip to end.
    if (text == m_server)
        return;
    m_server = text;
    emit formChanged();
}

void AddAccountDialogState::setUsername(const QString &text)
{
    if (text == m_username)
        return;
    m_username = text;
    emit formChanged();
}

void AddAccountDialogState::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    emit formChanged();
}

void AddAccountDialogState::setM3uUrl(const QString &text)
{
    if (text == m_m3uUrl)
        return;
    m_m3uUrl = text;
    emit formChanged();
}

void AddAccountDialogState::togglePasswordVisible()
{
    m_passwordVisible = !m_passwordVisible;
    emit formChanged();
}

QString AddAccountDialogState::serverHint() { return credentialServerHint(); }

QString AddAccountDialogState::m3uHint() { return credentialM3uHint(); }

TranslationMap AddAccountDialogState::translations() const
{
    // Translations are optional: a missing container and a throwing provider both give a null map,
    // so neither can interrupt submit() or a keyboard request.
    if (!m_container)
        return nullptr;
    try {
        return m_container->read(translationsProvider);
    } catch (...) {
        return nullptr;
    }
}

QString AddAccountDialogState::text(const char *key, const char *fallback) const
{
    return lookupTranslation(translations(), QString::fromUtf8(key), QString::fromUtf8(fallback));
}

void AddAccountDialogState::showMessage(const QString &message) { m_snackBars.show(message); }

bool AddAccountDialogState::submit()
{
    // Both locals live outside the branch because the failure path below still needs the link's
    // detected server and message.
    std::optional<AuthCredentials> candidate;
    M3uLinkFields link;
    if (m_mode == InputMode::M3u) {
        link = readM3uLinkFields(m_m3uUrl, translations());
        candidate = link.credentials;
    } else {
        // Normalized before the check, so the values that are validated are exactly the ones
        // stored in the result.
        candidate = AuthCredentials{m_server, m_username, m_password}.normalized();
    }
    if (candidate && candidate->isValid()) {
        m_result = candidate;
        m_snackBars.clear();
        return true;
    }
    // In this mode the link was never read, so the method must return before its empty message
    // would be shown.
    if (m_mode == InputMode::Xtream) {
        showMessage(text("fill_all_account_fields", "Please fill all account fields."));
        return false;
    }
    // A link may name a server without giving usable credentials. The form then switches to the
    // typed fields with that server filled in, while user name and password keep what they held.
    // Both members are written directly so that one signal covers the two changes.
    if (!link.detectedServer.isEmpty()) {
        m_mode = InputMode::Xtream;
        m_server = link.detectedServer;
        emit formChanged();
    }
    showMessage(link.message);
    return false;
}

QVariantMap AddAccountDialogState::resultMap() const
{
    if (!m_result)
        return {};
    return {{QStringLiteral("baseUrl"), m_result->baseUrl},
            {QStringLiteral("username"), m_result->username},
            {QStringLiteral("password"), m_result->password}};
}

void AddAccountDialogState::setKeyboardOpen(bool open)
{
    if (open == m_keyboardOpen)
        return;
    m_keyboardOpen = open;
    emit keyboardOpenChanged();
}

TvKeyboardDialogRequest AddAccountDialogState::keyboardRequest(Field field) const
{
    // The cast at the end of this method converts by number, so both enums must list the fields in
    // the same order. The assertion compares the first and last values; keep the middle two in
    // step by hand.
    static_assert(int(Field::ServerField) == int(CredentialField::Server)
                  && int(Field::M3uField) == int(CredentialField::M3u));
    QString initial;
    switch (field) {
    case Field::ServerField: initial = m_server; break;
    case Field::UsernameField: initial = m_username; break;
    case Field::PasswordField: initial = m_password; break;
    case Field::M3uField: initial = m_m3uUrl; break;
    }
    return credentialKeyboardRequest(CredentialField(int(field)), std::move(initial), !m_passwordVisible,
                                     interfaceIsArabic(m_container),
                                     [this](const char *key, const char *fallback) { return text(key, fallback); });
}

AddAccountDialogState::FollowUp AddAccountDialogState::finishKeyboard(Field field, const QString &typed, bool submitted)
{
    setKeyboardOpen(false);
    switch (field) {
    case Field::ServerField: setServer(typed); break;
    case Field::UsernameField: setUsername(typed); break;
    case Field::PasswordField: setPassword(typed); break;
    case Field::M3uField: setM3uUrl(typed); break;
    }
    // Example: a submitted server or user name moves on to the next field, a submitted password or
    // link asks for Submit, and a keyboard closed without submitting returns to its own field,
    // with the text kept in each case.
    if (!submitted)
        return FollowUp::FocusField;
    if (field == Field::ServerField || field == Field::UsernameField)
        return FollowUp::FocusNext;
    return FollowUp::Submit;
}

void AddAccountDialogState::openKeyboard(Field field, QQuickItem *context)
{
    // The coroutine can outlive this call, so the item is held by a QPointer that turns null if
    // the item is destroyed.
    startDetached(runKeyboard(field, QPointer<QQuickItem>(context)), u"SettingsScreen", u"on-screen keyboard");
}

QCoro::Task<> AddAccountDialogState::runKeyboard(Field field, QPointer<QQuickItem> context)
{
    if (!context || m_keyboardOpen)
        co_return;
    // Raised before the first suspension, so a second request made while the keyboard is up is
    // turned away by the check above.
    setKeyboardOpen(true);
    QCoro::Task<TvKeyboardRun> showing = runTvKeyboard(context.data(), m_guard.token(), keyboardRequest(field));
    const TvKeyboardRun run = co_await std::move(showing);
    if (run.ownerGone)
        co_return;
    // The flag is lowered before a failure is rethrown; otherwise the check at the top would
    // refuse every later keyboard.
    if (!run.result) {
        setKeyboardOpen(false);
        if (run.failure)
            std::rethrow_exception(run.failure);
        emit keyboardClosed(field, FollowUp::FocusField);
        co_return;
    }
    const FollowUp next = finishKeyboard(field, run.result->text, run.result->submitted);
    // An accepted form emits accepted() instead of keyboardClosed(). If submit() fails, its
    // message is already showing and focus returns to the field just edited, so listeners of
    // keyboardClosed() never receive Submit.
    if (next == FollowUp::Submit && submit()) {
        emit accepted();
        co_return;
    }
    emit keyboardClosed(field, next == FollowUp::Submit ? FollowUp::FocusField : next);
}

QCoro::Task<std::optional<AuthCredentials>> askForAccount(QPointer<QQuickItem> context)
{
    if (!context)
        co_return std::nullopt;
    QCoro::Task<std::optional<QVariant>> waiting =
        awaitModalAnswer(openModalPopup(context.data(), QByteArrayLiteral("SettingsAddAccountDialog"), {}));
    const std::optional<QVariant> answer = co_await std::move(waiting);
    if (!answer)
        co_return std::nullopt;
    const QVariantMap map = answer->toMap();
    AuthCredentials credentials{map.value(QStringLiteral("baseUrl")).toString(),
                                map.value(QStringLiteral("username")).toString(),
                                map.value(QStringLiteral("password")).toString()};
    // The answer crosses the popup as a QVariant, and one that is no map turns into an empty map
    // with three empty strings. The credentials are therefore checked again here.
    if (!credentials.isValid())
        co_return std::nullopt;
    co_return credentials;
}

#include "moc_add_account_dialog_state.cpp"
