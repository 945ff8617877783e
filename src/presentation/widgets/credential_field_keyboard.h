#pragma once

// The on-screen keyboard for the fields of an account form: the login screen and Settings'
// add-account dialog ask it the same way.

#include "platform/async/lifetime_guard.h"
#include "presentation/widgets/tv_keyboard_dialog.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// In the forms' order of fields.
enum class CredentialField { Server, Username, Password, M3u };

// The example addresses an account form shows in its server and M3U fields.
[[nodiscard]] QString credentialServerHint();
[[nodiscard]] QString credentialM3uHint();

// The keyboard for one field; `text(key, fallback)` gives the interface's text for a key.
[[nodiscard]] TvKeyboardDialogRequest credentialKeyboardRequest(
    CredentialField field, QString initialText, bool obscure, bool arabic,
    const std::function<QString(const char *key, const char *fallback)> &text);

// How a keyboard shown for an owner ended.
struct TvKeyboardRun {
    // The owner's token ended meanwhile: nothing of the owner may be touched.
    bool ownerGone = false;
    // None: closed without an edit (the dialog went away), or it failed.
    std::optional<TvKeyboardEditResult> result;
    std::exception_ptr failure;
};

// Shows the keyboard over `context` and waits for it; a failure of the dialog is caught and
// handed back, for the owner to restore its state before rethrowing it.
QCoro::Task<TvKeyboardRun> runTvKeyboard(QQuickItem *context, LifetimeToken alive, TvKeyboardDialogRequest request);
