// What a video surface shows for a player handle (fake engine): spinner, video, buffering, the
// errors of the handle and of its owner, the reports to the owner, and the display size.

#include "support/fake_video_engine.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/screens/player/widgets/video_surface_state.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds the state the fake engine publishes. A missing error and an empty error text are
// different inputs: the first means no error, the second an error without words.
VideoPlayerValue value(bool initialised, QSizeF size = {1280, 720}, std::optional<QString> error = {},
                       bool buffering = false)
{
    VideoPlayerValue v;
    v.isInitialized = initialised;
    v.size = size;
    v.errorDescription = std::move(error);
    v.isBuffering = buffering;
    return v;
}

} // namespace

// Each test lets a fake engine publish values through a real controller and reads what the surface
// makes of them. init and cleanup give every test, and every data row, its own platform.
class TestVideoSurfaceState : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeVideoPlatform> m_platform;
    // Declared after the platform it refers to, so it is also destroyed before it.
    std::unique_ptr<VideoPlayerPlatformOverride> m_use;

    // The controller takes its engine from the platform in force, so this works only between init
    // and cleanup. The address is never loaded by the fake.
    VideoPlayerControllerPtr handle()
    {
        return VideoPlayerController::networkUrl(QUrl(QStringLiteral("http://tv.test/a.m3u8")), {},
                                                 VideoViewType::textureView);
    }
    // Gives null if the engine is not the fake one, that is, if the override was not in place when
    // the handle was made.
    FakeVideoEngine *engine(const VideoPlayerControllerPtr &h) { return qobject_cast<FakeVideoEngine *>(h->engine()); }

private slots:
    void init()
    {
        m_platform = std::make_unique<FakeVideoPlatform>();
        m_use = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
    }
    void cleanup()
    {
        // The override goes first, as it was built on a reference to the platform freed in the
        // next line.
        m_use.reset();
        m_platform.reset();
    }

    void withoutHandle()
    {
        VideoSurfaceState surface;
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Spinner));
        // Text of blanks only counts as no error, so the owner cannot cover the surface with an
        // empty message.
        surface.setExternalError(QStringLiteral("  "));
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Spinner));
        surface.setExternalError(QStringLiteral("Channel offline"));
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Error));
        QCOMPARE(surface.errorText(), QStringLiteral("Channel offline"));
        // Without a handle the surface takes 1600 x 900. A handle that has no size yet gives 1000
        // x 1000 instead, as the rows below show.
        QCOMPARE(surface.displaySize(), QSizeF(1600, 900));
    }

    void followsTheHandle_data()
    {
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<QSizeF>("size");
        // The empty string cannot stand for "none", because the last row needs it as an error with
        // blank text.
        QTest::addColumn<QString>("error"); // "-" for none
        QTest::addColumn<bool>("buffering");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("display");
        QTest::newRow("opening") << false << QSizeF() << "-" << false << int(VideoSurfaceState::Spinner) << ""
                                 << QSizeF(1000, 1000);
        QTest::newRow("playing") << true << QSizeF(1280, 720) << "-" << false << int(VideoSurfaceState::Video) << ""
                                 << QSizeF(1280, 720);
        // Buffering does not bring back the spinner mode: the video stays, and the separate
        // buffering flag tells the view to show it.
        QTest::newRow("buffering") << true << QSizeF(1280, 720) << "-" << true << int(VideoSurfaceState::Video) << ""
                                   << QSizeF(1280, 720);
        QTest::newRow("no size yet") << true << QSizeF(0, 0) << "-" << false << int(VideoSurfaceState::Video) << ""
                                     << QSizeF(1000, 1000);
        // The error wins over an initialised video, and its text is trimmed before it is shown and
        // reported. The video's size stays in use.
        QTest::newRow("error") << true << QSizeF(1280, 720) << " Stream ended " << false
                               << int(VideoSurfaceState::Error) << "Stream ended" << QSizeF(1280, 720);
        // A blank error of the handle is still an error and gets the fixed text, unlike a blank
        // error set by the owner, which is ignored.
        QTest::newRow("blank error") << true << QSizeF(1280, 720) << "" << false << int(VideoSurfaceState::Error)
                                     << "Live stream unavailable. Tap Retry." << QSizeF(1280, 720);
    }
    void followsTheHandle()
    {
        QFETCH(bool, initialised);
        QFETCH(QSizeF, size);
        QFETCH(QString, error);
        QFETCH(bool, buffering);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QSizeF, display);
        // Declared before the surface, which is given only the raw pointer, so the handle outlives
        // it.
        auto h = handle();
        VideoSurfaceState surface;
        QSignalSpy reports(&surface, &VideoSurfaceState::playbackError);
        surface.setController(h.get());
        engine(h)->publish(
            value(initialised, size, error == "-" ? std::nullopt : std::optional<QString>(error), buffering));
        QCOMPARE(surface.mode(), mode);
        QCOMPARE(surface.errorText(), text);
        QCOMPARE(surface.buffering(), buffering);
        QCOMPARE(surface.displaySize(), display);
        // One publish gives at most one report, and attaching the handle adds none of its own.
        QCOMPARE(reports.size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty())
            QCOMPARE(reports.first().first().toString(), text);
    }

    void reportedErrorsClear()
    {
        auto failing = handle();
        VideoSurfaceState surface;
        QSignalSpy reports(&surface, &VideoSurfaceState::playbackError);
        surface.setController(failing.get());
        engine(failing)->publish(value(true, {1280, 720}, QStringLiteral("Decoder failed")));
        // The surface remembers what it reported. That lasts until a healthy value or another
        // handle arrives, and the steps below try both.
        QCOMPARE(surface.reportedError(), std::optional<QString>(QStringLiteral("Decoder failed")));
        // Every value that carries the error reports again; the owner ignores repeats.
        engine(failing)->publish(value(true, {1280, 720}, QStringLiteral("Decoder failed"), true));
        QCOMPARE(reports.size(), 2);
        // A value without error that is initialised clears it.
        engine(failing)->publish(value(true));
        QCOMPARE(surface.reportedError(), std::nullopt);
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Video));

        // A new handle replaces an errored one: the error goes as soon as it is attached.
        engine(failing)->publish(value(true, {1280, 720}, QStringLiteral("Decoder failed")));
        // Declared after the surface and thus destroyed before it; the test detaches it at the end
        // with setController(nullptr).
        auto next = handle();
        surface.setController(next.get());
        QCOMPARE(surface.reportedError(), std::nullopt);
        // The new handle has published nothing yet, so the surface waits with the spinner instead
        // of keeping the old picture or error.
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Spinner));
        // The owner's error wins over the video while it is set.
        engine(next)->publish(value(true));
        surface.setExternalError(QStringLiteral("Reconnecting failed"));
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Error));
        // A null text takes the owner's error away, and the video that kept running below is shown
        // again at once.
        surface.setExternalError(QString());
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Video));
        // The video view could not be made: the unavailable text is reported.
        surface.reportViewFailure();
        // Looks at the last report, because the spy still holds the decoder errors from the steps
        // above.
        QCOMPARE(reports.last().first().toString(), QStringLiteral("Live stream unavailable. Tap Retry."));
        surface.setController(nullptr);
        QCOMPARE(surface.mode(), int(VideoSurfaceState::Spinner));
    }
};

QTEST_GUILESS_MAIN(TestVideoSurfaceState)
#include "tst_video_surface_state.moc"
