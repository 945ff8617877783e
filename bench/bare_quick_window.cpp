#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <ctime>

// A bare Qt Quick window showing one text, linked with Qt alone: the floor of the start
// benchmark (bench_app_start). Prints "<wall ms since launch> <process CPU ms>" at its first
// frame and quits; the launch time comes from ORVANE_BENCH_LAUNCHED_AT_NS (CLOCK_MONOTONIC).

namespace {

double ms(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const double launchedAt = qEnvironmentVariable("ORVANE_BENCH_LAUNCHED_AT_NS").toDouble() / 1e6;
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { visible: true; width: 1920; height: 1080; color: \"black\"\n"
                                      "    Text { anchors.centerIn: parent; color: \"white\"; text: \"Orvane\" } }"));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [launchedAt] {
            std::printf("%.2f %.2f\n", ms(CLOCK_MONOTONIC) - launchedAt, ms(CLOCK_PROCESS_CPUTIME_ID));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
