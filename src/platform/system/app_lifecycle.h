#pragma once

#include <QObject>
#include <QString>

class QGuiApplication;

// The application's lifecycle states, in this order.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// "resumed", "inactive", "hidden", "paused", "detached".
[[nodiscard]] QString appLifecycleStateName(AppLifecycleState state);
[[nodiscard]] AppLifecycleState appLifecycleStateFromQt(Qt::ApplicationState state);

// Tells listeners about lifecycle changes. bindToApplication() feeds it from Qt's application
// state (active = resumed, inactive, hidden, suspended = paused) and aboutToQuit (= detached);
// tests call notify() themselves. A repeated state is not announced again. UI thread only.
class AppLifecycleNotifier : public QObject {
    Q_OBJECT

public:
    explicit AppLifecycleNotifier(QObject *parent = nullptr);

    void bindToApplication(QGuiApplication *application);

    [[nodiscard]] AppLifecycleState state() const { return m_state; }
    void notify(AppLifecycleState state);

signals:
    void stateChanged(AppLifecycleState state);

private:
    AppLifecycleState m_state = AppLifecycleState::resumed;
};
