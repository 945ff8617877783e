#pragma once

#include "platform/async/clock.h"
#include "platform/system/app_lifecycle.h"

#include <QObject>

#include <memory>
#include <optional>

class PlaybackRegistry;

// Lets playback follow the application's lifecycle: all playback is paused and stopped 1600 ms
// after the application is paused (unless it comes back first), at once when it is detached;
// coming back cancels a pending stop and runs the owners' foreground hooks. One per process;
// UI thread only.
class AppLifecycleManager final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds backgroundStopDelay{1600};

    // The process's manager over the process's playback registry.
    [[nodiscard]] static AppLifecycleManager &instance();

    // A manager over `registry` (tests).
    explicit AppLifecycleManager(PlaybackRegistry &registry, QObject *parent = nullptr);
    ~AppLifecycleManager() override;

    // Follows the application's lifecycle notifications from the first call on; later calls do
    // nothing. Needs a QGuiApplication.
    void attach();
    [[nodiscard]] bool isAttached() const { return m_attached; }

    void didChangeAppLifecycleState(AppLifecycleState state);

    [[nodiscard]] std::optional<AppLifecycleState> lastState() const { return m_lastState; }
    [[nodiscard]] bool hasPendingStop() const { return m_pendingStop.isActive(); }

private:
    void scheduleBackgroundStop(AppLifecycleState state);
    void cancelPendingBackgroundStop(const QString &reason);
    void stopAllPlayback(AppLifecycleState state);

    PlaybackRegistry &m_registry;
    bool m_attached = false;
    std::optional<AppLifecycleState> m_lastState;
    TimerHandle m_pendingStop;
    std::unique_ptr<AppLifecycleNotifier> m_notifier;
};
