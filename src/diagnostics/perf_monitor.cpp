#include "diagnostics/perf_monitor.h"

#include <QJSEngine>
#include <QQmlEngine>

PerfMonitor::PerfMonitor() = default;

PerfMonitor &PerfMonitor::instance()
{
    // Lives for the whole process: QML engines hold it without owning it.
    static PerfMonitor *monitor = new PerfMonitor();
    return *monitor;
}

PerfMonitor *PerfMonitor::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(qmlEngine);
    Q_UNUSED(jsEngine);
    PerfMonitor *monitor = &instance();
    QJSEngine::setObjectOwnership(monitor, QJSEngine::CppOwnership);
    return monitor;
}

#include "moc_perf_monitor.cpp"
