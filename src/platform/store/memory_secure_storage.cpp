/*
 * Keeps secrets in a plain map and can delay or fail operations on request. Each operation logs
 * itself, waits out the latency, checks for an injected failure and only then touches the values.
 * The log also decides order: a delayed change looks for later entries on its key to learn whether
 * it was overtaken. Entries must therefore not be removed while operations are waiting.
 */
#include "platform/store/memory_secure_storage.h"

#include "platform/async/clock.h"

#include <QStringList>

struct MemorySecureStorage::State {
    struct Failure {
        Operations operations;
        QString key;
        QString message;
    };

    QMap<QString, QString> values;
    QList<Failure> failures;
    std::chrono::milliseconds latency{0};
    QStringList log;

    // The first matching rule in the order added supplies the message. A rule without a key
    // applies to every key.
    void checkFailure(Operation operation, const QString &key) const
    {
        for (const Failure &f : failures) {
            if (f.operations.testFlag(operation) && (f.key.isEmpty() || f.key == key)) {
                throw SecureStorageException(f.message);
            }
        }
    }
};

namespace {

using MemoryStoreState = MemorySecureStorage::State;

QCoro::Task<> delayFor(std::chrono::milliseconds latency)
{
    if (latency.count() > 0) {
        co_await Clock::instance().delay(latency);
    }
}

} // namespace

MemorySecureStorage::MemorySecureStorage()
    : m_state(std::make_shared<MemoryStoreState>())
{}

MemorySecureStorage::MemorySecureStorage(QMap<QString, QString> values)
    : MemorySecureStorage()
{
    m_state->values = std::move(values);
}

MemorySecureStorage::~MemorySecureStorage() = default;

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key)
{
    // Holds the state across the delay, as the storage object may be destroyed before the
    // coroutine resumes.
    auto state = m_state;
    state->log << QStringLiteral("read:") + key;
    co_await delayFor(state->latency);
    // Checked after the delay, so a failure added or cleared during the wait still counts.
    state->checkFailure(Operation::Read, key);
    const auto it = state->values.constFind(key);
    if (it == state->values.cend()) {
        co_return std::nullopt;
    }
    co_return it.value();
}

QCoro::Task<> MemorySecureStorage::write(QString key, QString value)
{
    auto state = m_state;
    state->log << QStringLiteral("write:") + key;
    // Values are applied in start order even when latency lets later callers resume first:
    // the value is taken now, applied after the delay only if no later write to the key started.
    const qsizetype ticket = state->log.size();
    co_await delayFor(state->latency);
    state->checkFailure(Operation::Write, key);
    bool superseded = false;
    // The ticket is the log size just after this write's own entry, so the scan covers only later
    // operations. With two writes to "a", the first has ticket 1, finds "write:a" at index 1 and
    // drops its value.
    for (qsizetype i = ticket; i < state->log.size(); ++i) {
        if (state->log.at(i) == QStringLiteral("write:") + key || state->log.at(i) == QStringLiteral("remove:") + key) {
            superseded = true;
        }
    }
    if (!superseded) {
        state->values.insert(key, value);
    }
}

QCoro::Task<> MemorySecureStorage::remove(QString key)
{
    auto state = m_state;
    state->log << QStringLiteral("remove:") + key;
    const qsizetype ticket = state->log.size();
    co_await delayFor(state->latency);
    state->checkFailure(Operation::Remove, key);
    bool superseded = false;
    for (qsizetype i = ticket; i < state->log.size(); ++i) {
        // Only a later write matters here; a later remove of the same key would lead to the same
        // result.
        if (state->log.at(i) == QStringLiteral("write:") + key) {
            superseded = true;
        }
    }
    if (!superseded) {
        state->values.remove(key);
    }
}

QMap<QString, QString> MemorySecureStorage::values() const { return m_state->values; }

void MemorySecureStorage::setValues(QMap<QString, QString> values) { m_state->values = std::move(values); }

void MemorySecureStorage::failOn(Operations operations, const QString &key, const QString &message)
{
    // Rules add up: an earlier one stays in force and, when both match, takes precedence.
    m_state->failures.append(MemoryStoreState::Failure{operations, key, message});
}

void MemorySecureStorage::clearFailures() { m_state->failures.clear(); }

void MemorySecureStorage::setLatency(std::chrono::milliseconds latency) { m_state->latency = latency; }

QStringList MemorySecureStorage::log() const { return m_state->log; }
