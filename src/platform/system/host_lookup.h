#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>

class Clock;
class QHostInfo;
struct HostLookupState;

// Receives QHostInfo's answer for SystemHostLookup through a queued slot call. A lookup with a
// functor is not used: aborting one leaks the functor's slot object (Qt 6.4 frees it only when the
// answer is delivered). Deleting the receiver drops an answer still on its way.
class HostLookupAnswer final : public QObject {
    Q_OBJECT

public:
    explicit HostLookupAnswer(std::weak_ptr<HostLookupState> state)
        : m_state(std::move(state))
    {}

public slots:
    void answered(const QHostInfo &info);

private:
    std::weak_ptr<HostLookupState> m_state;
};

// A name that could not be resolved (no such host, no network).
class HostLookupException : public std::exception {
public:
    explicit HostLookupException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {}
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_what;
};

// Resolves host names. lookup() gives the addresses (possibly none), throws HostLookupException
// on failure and OperationTimeoutError when `timeout` passes first (the lookup is then aborted).
class HostLookup {
public:
    virtual ~HostLookup() = default;
    [[nodiscard]] virtual QCoro::Task<QList<QHostAddress>> lookup(QString host, std::chrono::milliseconds timeout) = 0;
};

// QHostInfo, timed by the injectable clock.
class SystemHostLookup final : public HostLookup {
public:
    explicit SystemHostLookup(Clock *clock = nullptr)
        : m_clock(clock)
    {}
    [[nodiscard]] QCoro::Task<QList<QHostAddress>> lookup(QString host, std::chrono::milliseconds timeout) override;

private:
    Clock *m_clock = nullptr;
};

// Answers from a table; unknown names fail; a latency (on Clock::instance()) delays answers.
class FakeHostLookup final : public HostLookup {
public:
    void setAnswer(const QString &host, QList<QHostAddress> addresses) { m_answers.insert(host, std::move(addresses)); }
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    [[nodiscard]] QCoro::Task<QList<QHostAddress>> lookup(QString host, std::chrono::milliseconds timeout) override;
    [[nodiscard]] QStringList lookedUp() const { return m_lookedUp; }

private:
    QHash<QString, QList<QHostAddress>> m_answers;
    std::chrono::milliseconds m_latency{0};
    QStringList m_lookedUp;
};
