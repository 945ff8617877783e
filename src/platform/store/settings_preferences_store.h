#pragma once

#include "platform/store/preferences_store.h"

#include <QSettings>

#include <memory>

// Preferences on QSettings: the application's own settings, or an INI file given by path
// (tests use a temporary folder). A value written as the other type reads by QVariant's
// conversion; a text key holding no text reads as none.
class SettingsPreferencesStore final : public PreferencesStore {
public:
    SettingsPreferencesStore();
    explicit SettingsPreferencesStore(const QString &iniFilePath);
    ~SettingsPreferencesStore() override;

    [[nodiscard]] QCoro::Task<std::optional<QString>> getString(QString key) override;
    [[nodiscard]] QCoro::Task<bool> getBool(QString key) override;
    [[nodiscard]] QCoro::Task<> setString(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> setBool(QString key, bool value) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

private:
    void flush();
    std::unique_ptr<QSettings> m_settings;
};
