#pragma once

#include "platform/store/preferences_store.h"

#include <memory>

// Preferences on QSettings: the application's own settings, or an INI file given by path
// (tests use a temporary folder). A value written as the other type reads by QVariant's
// conversion; a text key holding no text reads as none.
//
// The file is read and written on a worker thread of the store's own, one operation at a time
// in the order they were asked; reads answer from a copy of the values held here, so a write is
// seen by the next read at once while it is still being saved. A write's task ends once the
// file holds it (or throws when it could not be saved). A lock file left behind by a process that
// was killed while saving is taken over at once instead of waiting for it to go stale.
// Destroying the store waits for the writes still being saved.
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

    struct State;

private:
    std::shared_ptr<State> m_state;
};
