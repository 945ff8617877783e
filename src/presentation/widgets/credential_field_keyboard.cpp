/*
 * Builds the keyboard request for one field of an account form and runs the on-screen keyboard as
 * a coroutine. Titles and button labels come from the caller's text function, while the server and
 * M3U hints are fixed. The run hands back the edit, a caught exception and whether the owner's
 * token ended meanwhile, so a caller has to look at ownerGone before it touches anything of its
 * own.
 */
#include "presentation/widgets/credential_field_keyboard.h"

QString credentialServerHint() { return QStringLiteral("http://example.com:8080"); }

QString credentialM3uHint()
{
    return QStringLiteral("http://example.com:8080/get.php?username=USER&password=PASS&type=m3u_plus&output=ts");
}

TvKeyboardDialogRequest credentialKeyboardRequest(CredentialField field, QString initialText, bool obscure,
                                                  bool arabic,
                                                  const std::function<QString(const char *, const char *)> &text)
{
    TvKeyboardDialogRequest request;
    switch (field) {
    case CredentialField::Server:
        request.title = text("server_url", "Server URL");
        request.hintText = credentialServerHint();
        break;
    case CredentialField::Username: request.title = text("username", "Username"); break;
    case CredentialField::Password:
        request.title = text("password", "Password");
        // Only the password field passes this on; for the others the argument has no effect.
        request.obscureText = obscure;
        break;
    case CredentialField::M3u:
        request.title = text("m3u_url", "M3U URL");
        request.hintText = credentialM3uHint();
        break;
    }
    request.initialText = std::move(initialText);
    request.doneLabel = text("done", "Done");
    request.cancelLabel = text("cancel", "Cancel");
    request.language = arabic ? TvKeyboardLanguage::Arabic : TvKeyboardLanguage::English;
    request.startUppercase = false;
    return request;
}

QCoro::Task<TvKeyboardRun> runTvKeyboard(QQuickItem *context, LifetimeToken alive, TvKeyboardDialogRequest request)
{
    TvKeyboardRun run;
    QCoro::Task<std::optional<TvKeyboardEditResult>> showing = showTvKeyboardDialog(context, std::move(request));
    try {
        run.result = co_await std::move(showing);
    } catch (...) {
        // Kept instead of rethrown, so the owner check below also runs after a failure.
        run.failure = std::current_exception();
        run.result.reset();
    }
    // Read after the await, because the token can end while the keyboard is open.
    run.ownerGone = !alive.isCurrent();
    co_return run;
}
