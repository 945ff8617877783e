#pragma once

// The add-account dialog of Settings: server URL, user name and password, or an Xtream M3U or
// get.php link from which the three are taken. It closes only with valid credentials.
//
//     AddAccountDialogState { id: form }
//     TvKeyboardTextField { text: form.server; onTextChanged: form.server = text }
//     AppFilledButton { onClicked: if (form.submit()) dialog.accept(form.resultMap()) }

#include "domain/entities/auth_credentials.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"
#include "presentation/localization/translation_tables.h"
#include "presentation/widgets/snack_bar_host.h"
#include "presentation/widgets/tv_keyboard_dialog.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

class AddAccountDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InputMode mode READ mode WRITE setMode NOTIFY formChanged)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY formChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString m3uUrl READ m3uUrl WRITE setM3uUrl NOTIFY formChanged)
    Q_PROPERTY(bool passwordVisible READ isPasswordVisible NOTIFY formChanged)
    Q_PROPERTY(bool keyboardOpen READ isKeyboardOpen NOTIFY keyboardOpenChanged)
    Q_PROPERTY(QString serverHint READ serverHint CONSTANT)
    Q_PROPERTY(QString m3uHint READ m3uHint CONSTANT)
    Q_PROPERTY(SnackBarHostState *snackBars READ snackBars CONSTANT)

public:
    enum class InputMode { Xtream, M3u };
    Q_ENUM(InputMode)
    enum class Field { ServerField, UsernameField, PasswordField, M3uField };
    Q_ENUM(Field)
    // Where focus goes after a field's on-screen keyboard closed.
    enum class FollowUp { FocusField, FocusNext, Submit };
    Q_ENUM(FollowUp)

    // Texts from the root scope (ProviderContainer::root()) unless given one.
    explicit AddAccountDialogState(QObject *parent = nullptr);
    explicit AddAccountDialogState(ProviderContainer *container, QObject *parent = nullptr);
    ~AddAccountDialogState() override;

    [[nodiscard]] InputMode mode() const { return m_mode; }
    void setMode(InputMode mode);
    [[nodiscard]] QString server() const { return m_server; }
    void setServer(const QString &text);
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &text);
    [[nodiscard]] QString m3uUrl() const { return m_m3uUrl; }
    void setM3uUrl(const QString &text);
    [[nodiscard]] bool isPasswordVisible() const { return m_passwordVisible; }
    Q_INVOKABLE void togglePasswordVisible();
    [[nodiscard]] bool isKeyboardOpen() const { return m_keyboardOpen; }
    [[nodiscard]] static QString serverHint();
    [[nodiscard]] static QString m3uHint();
    [[nodiscard]] SnackBarHostState *snackBars() { return &m_snackBars; }

    // True with valid credentials in `result()`; otherwise says what is missing (and may switch
    // to the fields with the link's server filled in).
    Q_INVOKABLE bool submit();
    [[nodiscard]] const std::optional<AuthCredentials> &result() const { return m_result; }
    // {baseUrl, username, password} of the result, for the popup's answer.
    [[nodiscard]] Q_INVOKABLE QVariantMap resultMap() const;

    // The on-screen keyboard of a field (TV): nothing while one is open already.
    Q_INVOKABLE void openKeyboard(AddAccountDialogState::Field field, QQuickItem *context);
    QCoro::Task<> runKeyboard(Field field, QPointer<QQuickItem> context);
    [[nodiscard]] TvKeyboardDialogRequest keyboardRequest(Field field) const;
    // Writes the text back (submitted or not) and answers where focus goes.
    FollowUp finishKeyboard(Field field, const QString &text, bool submitted);

signals:
    void formChanged();
    void keyboardOpenChanged();
    void keyboardClosed(AddAccountDialogState::Field field, AddAccountDialogState::FollowUp followUp);
    // `submit()` found valid credentials from a keyboard's "Done".
    void accepted();

private:
    [[nodiscard]] QString text(const char *key, const char *fallback) const;
    [[nodiscard]] TranslationMap translations() const;
    void setKeyboardOpen(bool open);
    void showMessage(const QString &message);

    ProviderContainer *m_container = nullptr;
    InputMode m_mode = InputMode::Xtream;
    QString m_server;
    QString m_username;
    QString m_password;
    QString m_m3uUrl;
    bool m_passwordVisible = false;
    bool m_keyboardOpen = false;
    std::optional<AuthCredentials> m_result;
    SnackBarHostState m_snackBars{SnackBarHostState::Policy::Replace, std::chrono::milliseconds(4000)};
    LifetimeGuard m_guard;
};

// Opens the dialog over `context`'s window and answers its credentials; none when it was
// cancelled, dismissed or removed with its window.
QCoro::Task<std::optional<AuthCredentials>> askForAccount(QPointer<QQuickItem> context);
