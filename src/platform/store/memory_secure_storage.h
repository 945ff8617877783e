#pragma once

#include "platform/store/secure_storage.h"

#include <QFlags>
#include <QMap>
#include <QSet>

#include <chrono>
#include <memory>

// In-memory secure store for tests, with failure injection: chosen operations (on one key or on
// every key) fail with SecureStorageException, and operations can complete late, after a delay
// on Clock::instance() (virtual time in tests). Of several writes to one key the last started wins.
class MemorySecureStorage final : public SecureStorage {
public:
    enum class Operation { Read = 1, Write = 2, Remove = 4 };
    Q_DECLARE_FLAGS(Operations, Operation)

    MemorySecureStorage();
    explicit MemorySecureStorage(QMap<QString, QString> values);
    ~MemorySecureStorage() override;

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

    // The stored values, read or set directly (no delay, no failure).
    [[nodiscard]] QMap<QString, QString> values() const;
    void setValues(QMap<QString, QString> values);

    // `operations` on `key` (every key when empty) fail until clearFailures().
    void failOn(Operations operations, const QString &key = {},
                const QString &message = QStringLiteral("injected failure"));
    void clearFailures();
    // Every operation completes this long after it is started (0 = at once).
    void setLatency(std::chrono::milliseconds latency);

    // Operations started so far, in order, as "read:key", "write:key", "remove:key".
    [[nodiscard]] QStringList log() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MemorySecureStorage::Operations)
