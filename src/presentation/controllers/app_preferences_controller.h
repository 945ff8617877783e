#pragma once

#include "platform/state/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class AppPreferencesStorage;

// How Live TV picks its first category.
enum class LiveStartupMode { normal, favoritesWithLastWatched };

// "normal", "favorites_last_watched".
[[nodiscard]] QString liveStartupModeCode(LiveStartupMode mode);
// The mode whose code equals `code` exactly; anything else gives `normal`.
[[nodiscard]] LiveStartupMode liveStartupModeFromCode(const std::optional<QString> &code);

// The live start-up preferences held in memory.
struct AppPreferencesState {
    LiveStartupMode liveStartupMode = LiveStartupMode::normal;
    // Stream id of the channel played last.
    std::optional<qint64> lastLiveChannelId;
    std::optional<QString> lastLiveCategoryId;
    // True once the stored preferences have been read.
    bool isLoaded = false;

    // Every copy is loaded. `clearLastLiveCategoryId` wins over a given category.
    [[nodiscard]] AppPreferencesState copyWith(std::optional<LiveStartupMode> liveStartupMode = std::nullopt,
                                               std::optional<qint64> lastLiveChannelId = std::nullopt,
                                               std::optional<QString> lastLiveCategoryId = std::nullopt,
                                               bool clearLastLiveCategoryId = false) const;
};

// Loads the live start-up preferences when created and writes back the last category and channel
// that Live TV reports. UI thread only.
class AppPreferencesController : public Notifier<AppPreferencesState> {
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY stateChanged)

public:
    explicit AppPreferencesController(std::shared_ptr<AppPreferencesStorage> storage);
    ~AppPreferencesController() override;

    [[nodiscard]] bool isLoaded() const { return state().isLoaded; }

    // Stores the id (trimmed; blank deletes), then publishes it (blank: none). A store failure
    // reaches the caller and leaves the state as it was.
    QCoro::Task<> setLastLiveCategoryId(QString id);
    // Stores the id (below 1 deletes), then publishes it.
    QCoro::Task<> setLastLiveChannelId(qint64 id);

protected:
    AppPreferencesState build(Ref ref) override;

private:
    QCoro::Task<> load();

    std::shared_ptr<AppPreferencesStorage> m_storage;
};

// The live start-up preferences; invalidating it makes a new controller, which loads again.
extern const StateNotifierProvider<AppPreferencesController> appPreferencesProvider;
