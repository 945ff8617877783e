#include "diagnostics/perf_monitor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

#include "qml_module_import.h"

class TestPerfMonitor : public QObject {
    Q_OBJECT

private slots:
    void oneInstanceForCppAndQml();
};

void TestPerfMonitor::oneInstanceForCppAndQml()
{
    PerfMonitor &monitor = PerfMonitor::instance();
    QCOMPARE(&PerfMonitor::instance(), &monitor);
    QVERIFY(!monitor.enabled());

    // QML sees the same object, and an engine going away does not take it along.
    for (int round = 0; round < 2; ++round) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Orvane\nQtObject { property var monitor: PerfMonitor; "
                          "property bool enabled: PerfMonitor.enabled }",
                          QUrl(QStringLiteral("qrc:/test/Probe.qml")));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("monitor").value<QObject *>(), &monitor);
        QCOMPARE(probe->property("enabled").toBool(), false);
    }
    QCOMPARE(&PerfMonitor::instance(), &monitor);
    QVERIFY(!monitor.enabled());
}

QTEST_GUILESS_MAIN(TestPerfMonitor)
#include "tst_perf_monitor.moc"
