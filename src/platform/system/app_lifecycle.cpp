/*
 * Translates Qt's application state into the program's own lifecycle states and announces changes.
 * Once bound, Qt's signals go through the same notify() that can be called directly, so duplicates
 * are filtered in one place.
 */
#include "platform/system/app_lifecycle.h"

#include <QGuiApplication>

QString appLifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed: return QStringLiteral("resumed");
    case AppLifecycleState::inactive: return QStringLiteral("inactive");
    case AppLifecycleState::hidden: return QStringLiteral("hidden");
    case AppLifecycleState::paused: return QStringLiteral("paused");
    case AppLifecycleState::detached: break;
    }
    return QStringLiteral("detached");
}

AppLifecycleState appLifecycleStateFromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: return AppLifecycleState::resumed;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    }
    // Reached only for a value outside the cases above.
    return AppLifecycleState::inactive;
}

AppLifecycleNotifier::AppLifecycleNotifier(QObject *parent)
    : QObject(parent)
{}

void AppLifecycleNotifier::bindToApplication(QGuiApplication *application)
{
    // The starting state is taken over silently; stateChanged is emitted only for later changes,
    // so listeners that need the current state must read state().
    m_state = appLifecycleStateFromQt(application->applicationState());
    connect(application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { notify(appLifecycleStateFromQt(state)); });
    connect(application, &QCoreApplication::aboutToQuit, this, [this] { notify(AppLifecycleState::detached); });
}

void AppLifecycleNotifier::notify(AppLifecycleState state)
{
    if (state == m_state) {
        return;
    }
    // Stored before the signal, so slots that call state() or notify() already work with the new
    // state.
    m_state = state;
    emit stateChanged(state);
}

#include "moc_app_lifecycle.cpp"
