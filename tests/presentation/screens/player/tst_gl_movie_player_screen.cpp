// The movie player screen on real libmpv (run on Xvfb) against a local HLS movie served by the
// scripted HTTP server, with the real recently-watched store in a temporary folder: it plays full
// window and is driven by remote keys alone (play/pause, 10 s steps, the held seek bar, the
// subtitle and audio buttons, back and the exit question), by taps and double clicks on a phone
// window; it resumes and saves the watch progress; a URL that never answers ends on the error
// card and a stalled server brings up the reconnect pill until playback goes on by itself.
// libmpv runs in real time; the screen's and the player's timers run on a virtual clock that is
// moved on with the real one, faster while the player only waits.

#include "presentation/screens/player/movie_player_screen_state.h"
#include "presentation/services/recent_watch_storage.h"
#include "player_screen_host.h"
#include "player_screen_rig.h"
#include "support/media_clips.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>

#include <clocale>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kGlMovieId = 77;
constexpr int kGlClipSeconds = 360;

// The movie screen in the shared rig, its clip under "/movie/".
class MovieScreenRig : public PlayerScreenRig {
public:
    MovieScreenRig(bool tv, bool arabic, QSize size)
        : PlayerScreenRig(playerScreenHostQml(tv, arabic, "/movie", "MoviePlayerScreen"), arabic, size)
    {}

    [[nodiscard]] QString clipUrl() const { return PlayerScreenRig::clipUrl(QStringLiteral("movie")); }

    QQuickItem *open(const QString &url, qint64 movieId = kGlMovieId)
    {
        QVariantMap properties{{QStringLiteral("title"), QStringLiteral("Sintel Test Cut: a very long title line")},
                               {QStringLiteral("streamUrl"), url},
                               {QStringLiteral("movieId"), double(movieId)},
                               {QStringLiteral("durationLabel"), QStringLiteral("6 min")},
                               {QStringLiteral("year"), QStringLiteral("2010")}};
        return push(QStringLiteral("/movie"), properties);
    }

    [[nodiscard]] MoviePlayerScreenState *state() const { return qobject_cast<MoviePlayerScreenState *>(screenState()); }

    std::optional<RecentMovieWatch> stored()
    {
        auto read = probe(container->read(recentWatchStorageProvider)->getMovieWatch(kGlMovieId));
        driveUntil([&] { return read->done; }, 5000);
        return read->value ? *read->value : std::nullopt;
    }
    void seed(qint64 positionMs, qint64 durationMs)
    {
        RecentMovieWatch watch;
        watch.movieId = kGlMovieId;
        watch.title = QStringLiteral("Sintel Test Cut");
        watch.streamUrl = clipUrl();
        watch.positionMs = positionMs;
        watch.durationMs = durationMs;
        auto saved = probe(container->read(recentWatchStorageProvider)->saveMovieWatch(watch));
        driveUntil([&] { return saved->done; }, 5000);
    }
};

} // namespace

class TestGlMoviePlayerScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        TestSupport::HlsClipSpec spec;
        spec.picture = QStringLiteral("testsrc2=s=160x90:r=25");
        spec.seconds = kGlClipSeconds;
        spec.withSound = true;
        spec.vodPlaylist = true;
        playerScreenRigClips()[QStringLiteral("movie")] = TestSupport::makeHls(spec);
        QVERIFY(playerScreenRigClips()[QStringLiteral("movie")].contains(QStringLiteral("index.m3u8")));
    }

    void playsFullWindowByRemoteKeys()
    {
        MovieScreenRig rig(true, false, {1920, 1080});
        QQuickItem *screen = rig.open(rig.clipUrl());
        QVERIFY(screen);
        QVERIFY(rig.playingFrom(300));
        QCOMPARE(screen->width(), 1920.0);
        QCOMPARE(screen->height(), 1080.0);
        QVERIFY(rig.video()->durationMs() >= (kGlClipSeconds - 2) * 1000);
        QCOMPARE(rig.focused(), QStringLiteral("movie_player"));
        QVERIFY(rig.player()->controlsVisible());
        rig.shot(QStringLiteral("movie_overlay_tv"));

        // Overlay up, root focused: Up to Play/Pause; OK pauses and the button says Play.
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("play_pause"));
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return !rig.playing(); }, 5000));
        QCOMPARE(rig.host->item(QStringLiteral("play_pause"))->property("label").toString(), QStringLiteral("Play"));
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.playing(); }, 5000));
        QCOMPARE(rig.host->item(QStringLiteral("play_pause"))->property("label").toString(), QStringLiteral("Pause"));

        // The button map: Up to Fullscreen, Down to subtitles, Right to audio, forward, Left back.
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("movie_fullscreen"));
        rig.host->key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("movie_cc"));
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("movie_audio"));
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("movie_forward"));

        // Forward and rewind buttons: 10 s each way.
        const qint64 before = rig.positionMs();
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.playingFrom(before + 9000));
        for (int i = 0; i < 4; ++i)
            rig.host->key(Qt::Key_Left);
        QCOMPARE(rig.focused(), QStringLiteral("movie_rewind"));
        const qint64 ahead = rig.positionMs();
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.positionMs() >= 0 && rig.positionMs() < ahead - 8000; }, 10000));

        // The subtitle and audio buttons speak up.
        rig.host->key(Qt::Key_Right);
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("movie_cc"));
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.state()->snackVisible(); }, 2000));
        QCOMPARE(rig.state()->snackText(), QStringLiteral("No subtitle track available."));
        rig.host->key(Qt::Key_Right);
        rig.host->key(Qt::Key_Return);
        QCOMPARE(rig.state()->snackText(), QStringLiteral("Only one audio track is available."));

        // Down to the seek bar; Right held for 1.5 s speeds up: 10 s steps, then 20 s.
        rig.host->key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("movie_seek_bar"));
        QSignalSpy seeks(rig.host->item(QStringLiteral("movie_seek_bar")), SIGNAL(seek(QVariant)));
        rig.host->press(Qt::Key_Right);
        for (int i = 0; i < 15; ++i) {
            QTest::qWait(5);
            rig.clock.advance(100ms);
            rig.host->press(Qt::Key_Right, Qt::NoModifier, true);
        }
        rig.host->release(Qt::Key_Right);
        QCOMPARE(seeks.size(), 16);
        QList<qint64> steps;
        for (int i = 1; i < seeks.size(); ++i)
            steps << seeks.at(i).first().toLongLong() - seeks.at(i - 1).first().toLongLong();
        const QList<qint64> expected{10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000,
                                     20000, 20000, 20000, 20000, 20000, 20000, 20000};
        QCOMPARE(steps, expected);
        const qint64 target = seeks.last().first().toLongLong();
        QVERIFY(rig.playingFrom(target - 1000));
        QCOMPARE(rig.host->item(QStringLiteral("seekPosition"))->property("text").toString().left(2),
                 QStringLiteral("0%1").arg(rig.positionMs() / 60000));

        // Left alone, the overlay hides and the root takes the keys again.
        QVERIFY(rig.driveForScreenTime([&] { return !rig.player()->controlsVisible(); }, 5s));
        QCOMPARE(rig.focused(), QStringLiteral("movie_player"));
        const qint64 hiddenAt = rig.positionMs();
        rig.host->key(Qt::Key_Left);
        QVERIFY(rig.driveUntil([&] { return rig.positionMs() >= 0 && rig.positionMs() < hiddenAt - 8000; }, 10000));
        QVERIFY(rig.player()->controlsVisible());
        QCOMPARE(rig.focused(), QStringLiteral("movie_player"));

        // Saved every 5 s.
        rig.pass(5200);
        std::optional<RecentMovieWatch> saved = rig.stored();
        QVERIFY(saved);
        QVERIFY(saved->positionMs > 1000);
        QVERIFY(saved->durationMs >= (kGlClipSeconds - 2) * 1000);
        QCOMPARE(saved->year, std::optional<QString>(QStringLiteral("2010")));

        // Another page above it pauses and saves; coming back plays on.
        rig.flow()->pushNamed(QStringLiteral("/cover"));
        QVERIFY(rig.driveUntil([&] { return !rig.playing(); }, 5000));
        rig.flow()->pop();
        QVERIFY(rig.driveUntil([&] { return rig.playing(); }, 5000));

        // The application in the background pauses; back in front it plays on.
        rig.lifecycle.notify(AppLifecycleState::paused);
        QVERIFY(rig.driveUntil([&] { return !rig.playing(); }, 5000));
        rig.lifecycle.notify(AppLifecycleState::resumed);
        QVERIFY(rig.driveUntil([&] { return rig.playing(); }, 5000));

        // Back asks first; playback goes on behind the question; back again is Cancel.
        rig.host->item(QStringLiteral("movie_player"))->forceActiveFocus();
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));
        QCOMPARE(rig.focused(), QStringLiteral("playerExitCancel"));
        const qint64 asked = rig.positionMs();
        QVERIFY(rig.playingFrom(asked + 500));
        rig.shot(QStringLiteral("movie_exit_dialog_tv"));
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return !rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));
        QCOMPARE(rig.flow()->depth(), 2);

        // Back, Right to Exit, OK: saved and closed.
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("playerExitConfirm"));
        const qint64 leftAt = rig.positionMs();
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.flow()->depth() == 1; }, 5000));
        saved = rig.stored();
        QVERIFY(saved);
        QVERIFY2(saved->positionMs >= leftAt - 1000 && saved->positionMs <= leftAt + 3000,
                 qPrintable(QStringLiteral("%1 vs %2").arg(saved->positionMs).arg(leftAt)));
    }

    void resumesFromTheStore_data()
    {
        QTest::addColumn<qint64>("storedMs");
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<qint64>("belowMs");
        QTest::newRow("nothing stored starts at the beginning") << qint64(0) << qint64(0) << qint64(8000);
        QTest::newRow("3 s stored starts at the beginning") << qint64(3000) << qint64(0) << qint64(3000 + 5000);
        QTest::newRow("mid-film resumes") << qint64(90000) << qint64(89000) << qint64(100000);
        QTest::newRow("watched to the end starts again")
            << qint64((kGlClipSeconds - 20) * 1000) << qint64(0) << qint64(8000);
    }
    void resumesFromTheStore()
    {
        QFETCH(qint64, storedMs);
        QFETCH(qint64, fromMs);
        QFETCH(qint64, belowMs);
        MovieScreenRig rig(true, false, {960, 540});
        if (storedMs > 0)
            rig.seed(storedMs, kGlClipSeconds * 1000);
        QVERIFY(rig.open(rig.clipUrl()));
        QVERIFY(rig.playingFrom(fromMs + 200));
        rig.pass(500);
        QVERIFY2(rig.positionMs() < belowMs, qPrintable(QString::number(rig.positionMs())));
    }

    void tapsAndDoubleClicksOnAPhone()
    {
        MovieScreenRig rig(false, false, {412, 915});
        QVERIFY(rig.open(rig.clipUrl()));
        QVERIFY(rig.playingFrom(300));
        QVERIFY(rig.player()->controlsVisible());
        const QPoint middle(206, 300);
        QTest::mouseClick(rig.host->view(), Qt::LeftButton, Qt::NoModifier, middle);
        rig.pass(400);
        QVERIFY(!rig.player()->controlsVisible());
        QTest::mouseClick(rig.host->view(), Qt::LeftButton, Qt::NoModifier, middle);
        rig.pass(400);
        QVERIFY(rig.player()->controlsVisible());
        QCOMPARE(rig.focused(), QStringLiteral("play_pause"));

        // A double click switches fullscreen and leaves the overlay as it was.
        QVERIFY(rig.player()->isFullscreen());
        QTest::mouseDClick(rig.host->view(), Qt::LeftButton, Qt::NoModifier, middle);
        rig.pass(400);
        QVERIFY(!rig.player()->isFullscreen());
        QVERIFY(rig.player()->controlsVisible());

        // The play button by tap.
        QQuickItem *play = rig.host->item(QStringLiteral("play_pause"));
        const QPointF centre = play->mapToScene(QPointF(play->width() / 2, play->height() / 2));
        QTest::mouseClick(rig.host->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QVERIFY(rig.driveUntil([&] { return !rig.playing(); }, 5000));
        rig.shot(QStringLiteral("movie_overlay_mobile_paused"));
    }

    void aUrlThatNeverAnswersEndsOnTheErrorCard()
    {
        MovieScreenRig rig(true, false, {1920, 1080});
        rig.hangAll = true;
        QVERIFY(rig.open(rig.clipUrl()));
        QVERIFY(rig.driveUntil([&] { return rig.player() && rig.player()->hasErrorMessage(); }, 90000, true));
        QVERIFY(rig.driveUntil([&] { return rig.focused() == QLatin1String("errorRetry"); }, 2000));
        QVERIFY(!rig.host->item(QStringLiteral("movieControlsOverlay"))->isVisible());
        QVERIFY(rig.host->item(QStringLiteral("playerErrorCard"))->isVisible());
        rig.shot(QStringLiteral("movie_error_card_tv"));
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("errorBack"));
        rig.host->key(Qt::Key_Left);

        // Retry tries again, and plays once the server answers.
        rig.hangAll = false;
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.playing() && !rig.player()->hasErrorMessage(); }, 30000));
        QVERIFY(!rig.host->item(QStringLiteral("playerErrorCard"))->isVisible());
    }

    void aStalledServerShowsThePillAndPlaysOn()
    {
        MovieScreenRig rig(true, false, {1920, 1080});
        rig.down = true;
        rig.firstHeldSegment = 4;
        QVERIFY(rig.open(rig.clipUrl()));
        QVERIFY(rig.driveUntil([&] { return rig.video() && rig.video()->isInitialized(); }, 20000));
        QVERIFY(rig.driveUntil([&] { return rig.player()->isReconnecting(); }, 40000));
        QQuickItem *pill = rig.host->item(QStringLiteral("reconnectPill"));
        QVERIFY(pill);
        QVERIFY(rig.driveUntil([&] { return pill->isVisible() && pill->opacity() > 0.9; }, 3000));
        rig.shot(QStringLiteral("movie_reconnect_tv"));
        const qint64 last = rig.player()->lastPosition().count() / 1000;

        rig.down = false;
        QVERIFY(rig.driveUntil(
            [&] { return rig.playing() && !rig.player()->isReconnecting() && !rig.player()->isLoading(); }, 40000));
        QVERIFY(rig.playingFrom(last + 500, 10000));
        QVERIFY(!rig.player()->hasErrorMessage());
    }

    // The overlay, the exit question, the audio sheet and the error card, for looking at.
    void screenshots_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QSize>("size");
        QTest::newRow("tv") << true << false << QSize(1920, 1080);
        QTest::newRow("mobile") << false << false << QSize(412, 915);
        QTest::newRow("tv_ar") << true << true << QSize(1920, 1080);
        QTest::newRow("mobile_ar") << false << true << QSize(412, 915);
    }
    void screenshots()
    {
        QFETCH(bool, tv);
        QFETCH(bool, arabic);
        QFETCH(QSize, size);
        const QString suffix = QString::fromLatin1(QTest::currentDataTag());
        MovieScreenRig rig(tv, arabic, size);
        QVERIFY(rig.open(rig.clipUrl()));
        QVERIFY(rig.playingFrom(1500));
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("play_pause"));
        rig.shot(QStringLiteral("movie_overlay_") + suffix);

        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));
        rig.pass(300);
        rig.shot(QStringLiteral("movie_exit_dialog_") + suffix);
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return !rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));

        // The sheet as it shows a title with two tracks (the movie controller offers one).
        QObject *sheet = rig.popup(QStringLiteral("playerAudioSheet"));
        QVERIFY(sheet);
        sheet->setProperty("labels", QStringList{QStringLiteral("default"), QStringLiteral("English 5.1")});
        QMetaObject::invokeMethod(sheet, "open");
        QVERIFY(rig.driveUntil([&] { return rig.popupOpen(QStringLiteral("playerAudioSheet")); }, 3000));
        rig.pass(300);
        QCOMPARE(rig.focused(), QStringLiteral("audioTrackRow0"));
        if (tv) {
            rig.host->key(Qt::Key_Down);
            QCOMPARE(rig.focused(), QStringLiteral("audioTrackRow1"));
        }
        rig.shot(QStringLiteral("movie_audio_sheet_") + suffix);
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return !rig.popupOpen(QStringLiteral("playerAudioSheet")); }, 3000));

        // The error card: the page again, on a server that refuses the film.
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));
        QMetaObject::invokeMethod(rig.host->item(QStringLiteral("playerExitConfirm")), "clicked");
        QVERIFY(rig.driveUntil([&] { return rig.flow()->depth() == 1 && !rig.screen(); }, 5000));
        rig.refuseAll = true;
        QVERIFY(rig.open(rig.clipUrl()));
        QVERIFY(rig.driveUntil([&] { return rig.player() && rig.player()->hasErrorMessage(); }, 90000, true));
        QVERIFY(rig.driveUntil([&] { return rig.focused() == QLatin1String("errorRetry"); }, 2000));
        rig.pass(300);
        rig.shot(QStringLiteral("movie_error_card_") + suffix);
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // As in the application: the engine's video textures are shared with every window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestGlMoviePlayerScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_movie_player_screen.moc"
