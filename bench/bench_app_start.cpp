#include "platform/state/provider_container.h"
#include "platform/system/profile_lock.h"
#include "presentation/screens/app_root/app_shell.h"
#include "presentation/screens/app_root/app_start.h"

#include "qml_module_import.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

// Start to the first frame on the screen: the application's start (main()'s start-up functions,
// up to the root view's first frame) against a bare Qt Quick window showing one text, linked
// with Qt alone (bench_bare_quick_window), each started as a fresh process by this program, in
// turns, on the same machine. Needs a display (e.g. tests/support/with_xvfb.sh). Each start
// reports the wall time from the moment it was launched and the CPU time of the process at its
// first frame (all its threads: the render thread too), the figure the machine's load changes
// least.
// Usage: bench_app_start [starts per kind, default 9]

namespace {

const char *const kLaunchedAtVariable = "ORVANE_BENCH_LAUNCHED_AT_NS";

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Prints "<wall ms> <cpu ms>" at the first frame of `window` and quits.
void reportFirstFrame(QQuickWindow *window)
{
    const qint64 launchedAt = qEnvironmentVariable(kLaunchedAtVariable).toLongLong();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [launchedAt] {
            std::printf("%.2f %.2f\n", double(monotonicNs() - launchedAt) / 1e6, processCpuMs());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

int runApplication(int argc, char **argv)
{
    // main()'s start-up, in its order.
    prepareGraphicsForStart();
    QGuiApplication app(argc, argv);
    nameApplication();
    std::unique_ptr<ProfileLock> profileLock;
    if (ProfileLock::tryAcquire(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), profileLock)
        == ProfileLock::Outcome::heldByAnotherCopy)
        return 1;
    startApplicationServices();
    ProviderContainer container;
    ProviderContainer::setRoot(&container);
    int code = 1;
    {
        AppShell shell(container);
        if (shell.load() && shell.window()) {
            reportFirstFrame(shell.window());
            code = QGuiApplication::exec();
        }
    }
    ProviderContainer::setRoot(nullptr);
    return code;
}

struct Start {
    double wallMs = 0;
    double cpuMs = 0;
};

bool startOnce(const QString &kind, const QString &home, Start &out)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A profile of its own, kept between starts as a user's is.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QString::fromLatin1(kLaunchedAtVariable), QString::number(monotonicNs()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    if (kind == QLatin1String("app"))
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    else
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_quick_window"), {});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return false;
    out.wallMs = fields.at(0).toDouble();
    out.cpuMs = fields.at(1).toDouble();
    return true;
}

struct Summary {
    double median = 0;
    double low = 0;
    double high = 0;
};

Summary summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return runApplication(argc, argv);

    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    QTemporaryDir home;
    std::vector<double> appWall, appCpu, bareWall, bareCpu;
    // One start of each first, not counted: the files both read come into the page cache.
    for (int i = -1; i < starts; ++i) {
        Start a;
        Start b;
        if (!startOnce(QStringLiteral("app"), home.path(), a) || !startOnce(QStringLiteral("bare"), home.path(), b)) {
            std::fprintf(stderr, "a start failed (is there a display?)\n");
            return 1;
        }
        if (i < 0)
            continue;
        appWall.push_back(a.wallMs);
        appCpu.push_back(a.cpuMs);
        bareWall.push_back(b.wallMs);
        bareCpu.push_back(b.cpuMs);
    }
    const auto line = [](const char *label, const Summary &s) {
        std::printf("%-28s median %7.1f ms  (%.1f-%.1f)\n", label, s.median, s.low, s.high);
    };
    const Summary aw = summarise(appWall), ac = summarise(appCpu), bw = summarise(bareWall), bc = summarise(bareCpu);
    line("application, wall", aw);
    line("application, process CPU", ac);
    line("bare Qt Quick, wall", bw);
    line("bare Qt Quick, process CPU", bc);
    std::printf("start to first frame / bare (goal: at most 1.5x): wall %.2fx, CPU %.2fx\n",
                bw.median > 0 ? aw.median / bw.median : 0.0, bc.median > 0 ? ac.median / bc.median : 0.0);
    return 0;
}
