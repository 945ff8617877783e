// The Movies section opened on a 100,000-movie Xtream account (a local server on a thread of its
// own, real OpenGL under Xvfb): the time from the section's creation and from the complete
// catalogue's reply to the first cards and the first poster drawn, and the longest stall of the
// UI thread and the longest frame meanwhile. The figures are reported, not judged (the goal:
// first grid within 300 ms of the catalogue arriving, no stall over 16 ms). Each stall comes with
// the thread's own CPU time in it, so a stall of a busy machine tells apart from one of ours.

#include "library_screen_fixture.h"

#include "performance/low_end_network_image.h"
#include "presentation/controllers/movies_controller.h"
#include "presentation/theme/theme_singleton.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>

#include "qml_module_import.h"

using library_screen::Fixture;

class TestGlLibraryFirstPosters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }
    void firstPostersOfTheMoviesSection();
};

void TestGlLibraryFirstPosters::firstPostersOfTheMoviesSection()
{
    ThemeSingleton::instance().setTvMode(true);
    Fixture app(library_screen::Catalogue{100000, 20000, 40});
    QVERIFY(app.seedAccount());

    const qint64 startMs = app.switches.clock.elapsed();
    QVERIFY2(app.start(true, 1, {1920, 1080}), qPrintable(app.host->errors()));
    const qint64 shownMs = app.switches.clock.elapsed();

    TestSupport::EventLoopGapMeter gaps;
    // Each stall over 16 ms: when it ended (on the server's clock), how long it was and how much
    // of it was this thread's CPU time (the rest: the machine ran something else).
    struct Stall {
        qint64 endMs;
        qint64 lengthMs;
        double cpuMs;
    };
    QList<Stall> stalls;
    QTimer stallTicker;
    qint64 lastTurnMs = app.switches.clock.elapsed();
    qint64 lastTurnCpuNs = TestSupport::EventLoopGapMeter::threadCpuNs();
    stallTicker.setInterval(0);
    QObject::connect(&stallTicker, &QTimer::timeout, &stallTicker, [&] {
        const qint64 now = app.switches.clock.elapsed();
        const qint64 cpu = TestSupport::EventLoopGapMeter::threadCpuNs();
        if (now - lastTurnMs > 16)
            stalls.append({now - startMs, now - lastTurnMs, double(cpu - lastTurnCpuNs) / 1e6});
        lastTurnMs = now;
        lastTurnCpuNs = cpu;
    });
    stallTicker.start();
    double longestFrameMs = 0;
    qint64 lastFrameNs = -1;
    QElapsedTimer frames;
    frames.start();
    QObject::connect(
        app.host->view(), &QQuickWindow::frameSwapped, app.host->view(),
        [&] {
            const qint64 now = frames.nsecsElapsed();
            if (lastFrameNs >= 0)
                longestFrameMs = std::max(longestFrameMs, double(now - lastFrameNs) / 1e6);
            lastFrameNs = now;
        },
        Qt::DirectConnection);

    qint64 cardsMs = -1;
    qint64 posterMs = -1;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        QQuickItem *card = app.item(QStringLiteral("libraryCard_0"));
        // A card counts once its face is built (it is loaded between frames).
        auto *face = card ? card->findChild<QQuickItem *>(QStringLiteral("libraryCardFace")) : nullptr;
        const bool faceShown = !face || face->property("item").value<QObject *>() != nullptr;
        if (cardsMs < 0 && card && card->isVisible() && faceShown)
            cardsMs = app.switches.clock.elapsed();
        if (card && posterMs < 0) {
            const auto images = card->findChildren<LowEndNetworkImageState *>();
            for (LowEndNetworkImageState *image : images) {
                if (image->showsImage())
                    posterMs = app.switches.clock.elapsed();
            }
        }
    });
    probe.start();
    QVERIFY(Fixture::waitFor([&] { return posterMs >= 0; }, 120000));
    probe.stop();
    // The load goes on until every title is in and the categories are reconciled with them.
    qint64 completeMs = -1;
    QVERIFY(Fixture::waitFor(
        [&] {
            const AsyncValue<QList<MovieItem>> all = app.container->read(allMoviesProvider);
            const AsyncValue<MoviesViewState> movies = app.container->read(moviesControllerProvider);
            if (completeMs < 0 && !all.isLoading() && all.value() && all.value()->size() == 100000
                && !movies.isLoading())
                completeMs = app.switches.clock.elapsed();
            return completeMs >= 0;
        },
        120000));
    gaps.stop();
    stallTicker.stop();
    const qint64 catalogueMs = app.switches.allMoviesReplyMs.load();
    QVERIFY(catalogueMs >= 0);
    qInfo("section created in %lld ms; first cards %lld ms after it, first poster %lld ms after it", shownMs - startMs,
          cardsMs - startMs, posterMs - startMs);
    qInfo("first cards %lld ms after the complete catalogue's reply was sent (goal: <= 300 ms); every title in %lld ms "
          "after it",
          cardsMs - catalogueMs, completeMs - catalogueMs);
    QStringList stallText;
    for (const auto &stall : std::as_const(stalls))
        stallText << QStringLiteral("%1 ms (CPU %2) at %3 ms").arg(stall.lengthMs).arg(stall.cpuMs, 0, 'f', 1).arg(stall.endMs);
    qInfo("catalogue reply sent %lld ms after the section's creation began; stalls over 16 ms: %s",
          catalogueMs - startMs, qPrintable(stallText.join(QStringLiteral(", "))));
    qInfo("longest UI-thread stall %.1f ms over %d turns (goal: <= 16 ms); the most CPU time in one turn %.1f ms; "
          "longest frame %.1f ms",
          gaps.longestMs(), gaps.turns(), gaps.longestCpuMs(), longestFrameMs);
}

QTEST_MAIN(TestGlLibraryFirstPosters)
#include "tst_gl_library_first_posters.moc"
