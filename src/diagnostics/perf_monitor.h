// Process-wide diagnostics singleton whose observable flag the root view listens to.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// One instance per process, created on first use and never destroyed. Its one observable value,
// `enabled`, says whether performance diagnostics are switched on; it starts false and nothing
// in the application switches it yet. The root view rebuilds when it changes.
class PerfMonitor final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    [[nodiscard]] static PerfMonitor &instance();
    // QML gets the one C++ instance.
    static PerfMonitor *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    [[nodiscard]] bool enabled() const { return m_enabled; }

signals:
    void enabledChanged();

private:
    PerfMonitor();

    bool m_enabled = false;
};
