#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// Base of the system's errors; the message is shown to the user unchanged. Kinds are told apart
// by their type. Thrown by value, caught by reference at controller boundaries.
class AppException : public std::exception {
public:
    explicit AppException(QString message);
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class UnauthorizedException : public AppException {
public:
    UnauthorizedException();
};

class InvalidCredentialsException : public AppException {
public:
    InvalidCredentialsException();
};

class ExpiredAccountException : public AppException {
public:
    ExpiredAccountException();
};

// The system's own time-out kind, not a platform time-out.
class TimeoutException : public AppException {
public:
    TimeoutException();
};

class NetworkException : public AppException {
public:
    NetworkException();
    // statusCode: the HTTP status of a reply outside 2xx, kept so a login can tell a refused
    // login from a network failure. Never part of the message.
    explicit NetworkException(std::optional<int> statusCode);
    [[nodiscard]] std::optional<int> statusCode() const noexcept { return m_statusCode; }

protected:
    NetworkException(QString message, std::optional<int> statusCode);

private:
    std::optional<int> m_statusCode;
};

// A reply with a 5xx status: the connection works, the server failed. Still a network failure
// for every decision made on one (retries, login mapping); only the message differs.
class ServerErrorException : public NetworkException {
public:
    explicit ServerErrorException(int statusCode);
};

class ParsingException : public AppException {
public:
    ParsingException();
};

class ValidationException : public AppException {
public:
    ValidationException();
};

// The text shown for any error that is not an AppException.
inline constexpr const char *genericErrorMessage = "Something went wrong. Please try again.";

// An AppException's own message, else the generic message. Never throws.
[[nodiscard]] QString userMessageFor(const std::exception_ptr &error) noexcept;
[[nodiscard]] QString userMessageFor(const std::exception &error) noexcept;
