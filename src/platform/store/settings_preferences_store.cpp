#include "platform/store/settings_preferences_store.h"

SettingsPreferencesStore::SettingsPreferencesStore()
    : m_settings(std::make_unique<QSettings>())
{}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

QCoro::Task<std::optional<QString>> SettingsPreferencesStore::getString(QString key)
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid() || !value.canConvert<QString>()) {
        co_return std::nullopt;
    }
    co_return value.toString();
}

QCoro::Task<bool> SettingsPreferencesStore::getBool(QString key)
{
    const QVariant value = m_settings->value(key);
    co_return value.isValid() && value.toBool();
}

QCoro::Task<> SettingsPreferencesStore::setString(QString key, QString value)
{
    m_settings->setValue(key, value);
    flush();
    co_return;
}

QCoro::Task<> SettingsPreferencesStore::setBool(QString key, bool value)
{
    m_settings->setValue(key, value);
    flush();
    co_return;
}

QCoro::Task<> SettingsPreferencesStore::remove(QString key)
{
    m_settings->remove(key);
    flush();
    co_return;
}

void SettingsPreferencesStore::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        throw PreferencesStoreException(QStringLiteral("The preferences could not be saved"));
    }
}
