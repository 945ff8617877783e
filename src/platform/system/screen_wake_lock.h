#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QStringList>

#include <memory>
#include <optional>

// Keeps the screen on while enabled. enable() and disable() never fail: where the platform has
// no way to keep the screen on, they do nothing. UI thread only.
class ScreenWakeLock {
public:
    virtual ~ScreenWakeLock() = default;
    [[nodiscard]] virtual QCoro::Task<> enable() = 0;
    [[nodiscard]] virtual QCoro::Task<> disable() = 0;
    // What was last asked for.
    [[nodiscard]] virtual bool isEnabled() const = 0;
};

// Linux: the session bus's org.freedesktop.ScreenSaver Inhibit / UnInhibit. Without a session
// bus, or without the service, nothing happens. On Windows: SetThreadExecutionState.
class SystemScreenWakeLock final : public ScreenWakeLock {
public:
    SystemScreenWakeLock();
    // Talks to the service on `bus` (tests pass a private bus).
    explicit SystemScreenWakeLock(const QDBusConnection &bus);
    ~SystemScreenWakeLock() override;

    [[nodiscard]] QCoro::Task<> enable() override;
    [[nodiscard]] QCoro::Task<> disable() override;
    [[nodiscard]] bool isEnabled() const override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Records what it was asked (tests).
class FakeScreenWakeLock final : public ScreenWakeLock {
public:
    [[nodiscard]] QCoro::Task<> enable() override;
    [[nodiscard]] QCoro::Task<> disable() override;
    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    // "enable" / "disable" in call order.
    [[nodiscard]] QStringList calls() const { return m_calls; }

private:
    bool m_enabled = false;
    QStringList m_calls;
};
