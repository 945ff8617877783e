/*
 * Stands in for a preferences store by keeping everything in one map, which the asynchronous
 * operations and the direct accessors share. A second set holds the keys that must fail.
 */
#pragma once

#include "platform/store/preferences_store.h"

#include <QSet>
#include <QVariantMap>

// In-memory preferences for tests: values readable and settable directly, and keys whose every
// operation fails with PreferencesStoreException.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    MemoryPreferencesStore() = default;
    explicit MemoryPreferencesStore(QVariantMap values)
        : m_values(std::move(values))
    {}

    [[nodiscard]] QCoro::Task<std::optional<QString>> getString(QString key) override;
    [[nodiscard]] QCoro::Task<bool> getBool(QString key) override;
    [[nodiscard]] QCoro::Task<> setString(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> setBool(QString key, bool value) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

    [[nodiscard]] QVariantMap values() const { return m_values; }
    // Replaces the whole map without consulting the failing keys, which stay in force until
    // clearFailures().
    void setValues(QVariantMap values) { m_values = std::move(values); }
    void failOn(const QString &key) { m_failingKeys.insert(key); }
    void clearFailures() { m_failingKeys.clear(); }

private:
    // Throws when the key was passed to failOn(). Each operation calls it before touching
    // m_values.
    void check(const QString &key) const;

    QVariantMap m_values;
    QSet<QString> m_failingKeys;
};
