/*
 * Serves preferences from a variant map, running check() first so that an injected failure leaves
 * the map unchanged. The exception surfaces when the returned task is awaited.
 */
#include "platform/store/memory_preferences_store.h"

void MemoryPreferencesStore::check(const QString &key) const
{
    if (m_failingKeys.contains(key)) {
        throw PreferencesStoreException(QStringLiteral("injected failure"));
    }
}

QCoro::Task<std::optional<QString>> MemoryPreferencesStore::getString(QString key)
{
    check(key);
    const auto it = m_values.constFind(key);
    // Conversion decides, not the stored type: a bool set to true reads back as "true".
    if (it == m_values.cend() || !it->canConvert<QString>()) {
        co_return std::nullopt;
    }
    co_return it->toString();
}

QCoro::Task<bool> MemoryPreferencesStore::getBool(QString key)
{
    check(key);
    // A missing key gives an invalid variant, which converts to false.
    co_return m_values.value(key).toBool();
}

QCoro::Task<> MemoryPreferencesStore::setString(QString key, QString value)
{
    check(key);
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryPreferencesStore::setBool(QString key, bool value)
{
    check(key);
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryPreferencesStore::remove(QString key)
{
    check(key);
    m_values.remove(key);
    co_return;
}
