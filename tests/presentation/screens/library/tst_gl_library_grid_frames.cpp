// Frame times of a 100,000-title poster grid on a real OpenGL window (xvfb-run): scrolling by
// held arrows and by flicks. The figures are reported, not judged (the goal: no frame over
// 33 ms, the 99th percentile under 17 ms).

#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "presentation/screens/library/category_navigation_state.h"
#include "presentation/screens/library/library_grid_state.h"
#include "presentation/theme/theme_singleton.h"
#include "support/quick_test_host.h"
#include "support/scripted_http_server.h"

#include "library_grid_qml.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>

#include "qml_module_import.h"

namespace {

// Times in milliseconds between one swapped frame and the next. All three stay zero when fewer
// than two frames were swapped.
struct FrameFigures {
    int frames = 0;
    double longestMs = 0;
    double p99Ms = 0;
};

// Collects the intervals between swapped frames while it lives.
class GridFrameClock : public QObject {
public:
    explicit GridFrameClock(QQuickWindow *window)
    {
        m_timer.start();
        // The direct connection runs the lambda on the thread that emits the signal, which is the
        // render thread under a threaded render loop. The stamp is therefore taken at the swap; a
        // queued call would add the wait for the UI thread's event loop to the figure.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const qint64 now = m_timer.nsecsElapsed();
                // The first swap has nothing before it and only sets the start, so n swaps give n
                // - 1 intervals.
                if (m_last >= 0)
                    m_intervalsMs.append(double(now - m_last) / 1e6);
                m_last = now;
            },
            Qt::DirectConnection);
    }
    [[nodiscard]] FrameFigures figures() const
    {
        FrameFigures f;
        // Sorting a copy keeps the recorded intervals in order of arrival.
        QList<double> sorted = m_intervalsMs;
        std::sort(sorted.begin(), sorted.end());
        f.frames = int(sorted.size());
        // An empty list has no last element to read, so the zeros are returned.
        if (sorted.isEmpty())
            return f;
        f.longestMs = sorted.last();
        // The index is cut to a whole number: 250 intervals give 247.5, so index 247, with two
        // longer intervals above it. Up to 100 intervals the index is the last one, and the
        // percentile equals the longest frame.
        f.p99Ms = sorted.at(qMin(sorted.size() - 1, qsizetype(double(sorted.size()) * 0.99)));
        return f;
    }

private:
    QElapsedTimer m_timer;
    // -1 until the first swap; 0 could be a real reading of the timer.
    qint64 m_last = -1;
    QList<double> m_intervalsMs;
};

QByteArray gridFramesPng()
{
    QImage image(120, 180, QImage::Format_RGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestGlLibraryGridFrames : public QObject {
    Q_OBJECT

private slots:
    // The graphics API has to be chosen before the first Quick window sets up its scene graph.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }
    void scrollingReportsFrameTimes();
};

void TestGlLibraryGridFrames::scrollingReportsFrameTimes()
{
    ThemeSingleton::instance().setTvMode(true);
    ScriptedHttpServer images;
    const QByteArray png = gridFramesPng();
    images.setHandler([png](const RecordedRequest &) { return ScriptedResponse::bytes(png, "image/png"); });
    // Declared before the host, so it is destroyed after the engine that is given its address.
    NetworkImageCache cache;
    cache.setMaximumSize(kLowEndImageCacheMaximumSize);
    cache.setMaximumSizeBytes(kLowEndImageCacheMaximumSizeBytes);
    QuickTestHost host(library_grid_qml::host(QStringLiteral("Movie"), true), {1920, 1080},
                       [&cache](QQmlEngine &engine) { installLowEndNetworkImage(engine, &cache); });
    QVERIFY2(host.root(), qPrintable(host.errors()));
    auto *grid = dynamic_cast<MovieGridState *>(host.root()->property("grid").value<QObject *>());
    auto *nav = host.root()->property("nav").value<CategoryNavigationState *>();
    QVERIFY(grid && nav);
    nav->setCategories(CategoryNavigationOf<MovieScreenTraits>::withVirtualCategories({}));
    QList<MovieItem> movies;
    movies.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        MovieItem movie;
        movie.id = i + 1;
        movie.title = QStringLiteral("Movie %1").arg(i + 1);
        // Every title gets its own poster address, though the server answers each with the same
        // picture.
        movie.poster = images.url(QStringLiteral("/poster/%1.png").arg(i + 1)).toString();
        movie.rating = QStringLiteral("7.5");
        movies.append(movie);
    }
    grid->setItems(movies);
    // The arrow keys below act on the focused item, so the first card must have focus first. The
    // pause after it keeps the start-up frames out of the figures.
    QTRY_COMPARE(host.focusedName(), QStringLiteral("libraryCard_0"));
    QTest::qWait(500);

    // Held Down: repeats every 40 ms for 4 s.
    FrameFigures held;
    {
        // The clock lives only in this block, so its connection ends before the flicks are timed.
        GridFrameClock clock(host.view());
        host.press(Qt::Key_Down);
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(40);
            host.press(Qt::Key_Down, Qt::NoModifier, true);
        }
        host.release(Qt::Key_Down);
        // Lets the movement after the release finish while its frames are still counted.
        QTest::qWait(300);
        held = clock.figures();
    }
    QVERIFY(host.focusedName().startsWith(QLatin1String("libraryCard_")));

    // Flicks: fast ones down the list, each run out.
    FrameFigures flicked;
    QQuickItem *view = host.item(QStringLiteral("libraryGrid"));
    QVERIFY(view);
    {
        GridFrameClock clock(host.view());
        for (int i = 0; i < 6; ++i) {
            // A negative vertical velocity moves the content up, towards later titles.
            QMetaObject::invokeMethod(view, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -9000));
            QTest::qWait(700);
        }
        QTest::qWait(300);
        flicked = clock.figures();
    }
    qInfo("held arrows: %d frames, longest %.1f ms, 99th percentile %.1f ms (goal: <= 33 ms, < 17 ms)", held.frames,
          held.longestMs, held.p99Ms);
    qInfo("flicks: %d frames, longest %.1f ms, 99th percentile %.1f ms (goal: <= 33 ms, < 17 ms)", flicked.frames,
          flicked.longestMs, flicked.p99Ms);
    qInfo("image cache: %d images, %lld bytes", cache.currentSize(), cache.currentSizeBytes());
    // More than ten intervals show that the window really drew while scrolling; the times
    // themselves pass or fail nothing.
    QVERIFY(held.frames > 10);
    QVERIFY(flicked.frames > 10);
    // After all the scrolling the cache must still be within both limits, the number of images and
    // their bytes.
    QVERIFY(cache.currentSize() <= kLowEndImageCacheMaximumSize);
    QVERIFY(cache.currentSizeBytes() <= kLowEndImageCacheMaximumSizeBytes);
}

QTEST_MAIN(TestGlLibraryGridFrames)
#include "tst_gl_library_grid_frames.moc"
