#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/state/provider_container.h"
#include "presentation/models/app_ui_mode.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class AppUiModeStorage;

// The controller's state: the stored mode (none until one is chosen) and whether the store has
// answered.
struct AppUiModeState {
    std::optional<AppUiMode> mode;
    bool isLoaded = false;

    // The mode the interface runs in: the stored one, or TV while none is stored.
    [[nodiscard]] AppUiMode effectiveMode() const { return mode.value_or(AppUiMode::Tv); }
    friend bool operator==(const AppUiModeState &, const AppUiModeState &) = default;
};

// Loads the stored interface mode once when created and stores the user's choice. A store that
// cannot be read counts as no mode stored (the first-start choice is shown), so the root view
// never waits forever. UI thread only.
class AppUiModeController : public Notifier<AppUiModeState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through AppUiModeControllerHandle")
    // The stored mode, or TV while none is stored: what the theme and the layout rules follow.
    Q_PROPERTY(AppUiModes::AppUiMode mode READ effectiveMode NOTIFY stateChanged)
    Q_PROPERTY(bool tv READ isTv NOTIFY stateChanged)
    Q_PROPERTY(bool hasStoredMode READ hasStoredMode NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY stateChanged)

public:
    explicit AppUiModeController(std::shared_ptr<const AppUiModeStorage> storage);

    [[nodiscard]] AppUiMode effectiveMode() const { return state().effectiveMode(); }
    [[nodiscard]] bool isTv() const { return effectiveMode() == AppUiMode::Tv; }
    [[nodiscard]] bool hasStoredMode() const { return state().mode.has_value(); }
    [[nodiscard]] bool isLoaded() const { return state().isLoaded; }

    // Stores the mode's code, then publishes (mode, loaded). A failed write reaches the caller and
    // publishes nothing.
    [[nodiscard]] QCoro::Task<> setMode(AppUiMode mode);

protected:
    AppUiModeState build(Ref ref) override;

private:
    QCoro::Task<> load(LifetimeToken token);
    void publishLoaded(std::optional<AppUiMode> mode);

    std::shared_ptr<const AppUiModeStorage> m_storage;
    bool m_inBuild = false;
    bool m_modeChosen = false;
    std::optional<AppUiModeState> m_loadedDuringBuild;
    LifetimeGuard m_guard;
};
