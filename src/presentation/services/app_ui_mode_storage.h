#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;

// The interface mode code ("tv" or "mobile") in the preferences store. Holds nothing but the way
// to the preferences store, which each operation obtains anew. UI thread only.
class AppUiModeStorage {
public:
    using StoreSource = std::function<std::shared_ptr<PreferencesStore>()>;

    // The application's own preferences.
    AppUiModeStorage();
    explicit AppUiModeStorage(StoreSource source);

    // Trimmed; absent or empty gives none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getModeCode() const;
    [[nodiscard]] QCoro::Task<> setModeCode(QString code) const;

private:
    StoreSource m_source;
};
