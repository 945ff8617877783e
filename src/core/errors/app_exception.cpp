/*
 * Gives each kind of failure its fixed user text and turns a caught error into the text to show.
 * The constructors pass their message down to AppException, which stores it with a UTF-8 copy for
 * what(). Both userMessageFor overloads return that message for an AppException and the generic
 * text for anything else.
 */
#include "core/errors/app_exception.h"

// m_message must stay declared before m_utf8: the copy is made from the member, after the
// parameter has been moved from.
AppException::AppException(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{}

UnauthorizedException::UnauthorizedException()
    : AppException(QStringLiteral("You need to log in again."))
{}

InvalidCredentialsException::InvalidCredentialsException()
    : AppException(QStringLiteral("Invalid server URL, username, or password."))
{}

ExpiredAccountException::ExpiredAccountException()
    : AppException(QStringLiteral("Your IPTV account has expired or is disabled."))
{}

TimeoutException::TimeoutException()
    : AppException(QStringLiteral("Server is taking too long to respond. Please wait and try again."))
{}

NetworkException::NetworkException()
    : AppException(QStringLiteral("Network error. Check your internet connection."))
{}

NetworkException::NetworkException(std::optional<int> statusCode)
    : NetworkException()
{
    // A delegating constructor cannot also initialise members, so the status is assigned here.
    m_statusCode = statusCode;
}

NetworkException::NetworkException(QString message, std::optional<int> statusCode)
    : AppException(std::move(message))
    , m_statusCode(statusCode)
{}

ServerErrorException::ServerErrorException(int statusCode)
    : NetworkException(QStringLiteral("Server error (HTTP %1). The server could not handle the request.").arg(statusCode),
                       statusCode)
{}

ParsingException::ParsingException()
    : AppException(QStringLiteral("Unable to parse server response."))
{}

ValidationException::ValidationException()
    : AppException(QStringLiteral("Please fill in all required fields."))
{}

QString userMessageFor(const std::exception &error) noexcept
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromLatin1(genericErrorMessage);
}

QString userMessageFor(const std::exception_ptr &error) noexcept
{
    // Rethrowing a null exception_ptr is undefined, so it is answered first. The catch-all below
    // keeps foreign exceptions from leaving this noexcept function.
    if (!error)
        return QString::fromLatin1(genericErrorMessage);
    try {
        std::rethrow_exception(error);
    } catch (const AppException &app) {
        return app.message();
    } catch (...) {
        return QString::fromLatin1(genericErrorMessage);
    }
}
