// The series player screen on real libmpv (run on Xvfb) against three short local HLS episodes
// served by the scripted HTTP server, with the real recently-watched store in a temporary folder:
// by remote keys alone the episode panel opens with Right, Up and Down move its highlight, OK
// plays the highlighted episode and Left closes it; Next and Prev switch episodes; an episode that
// ends starts the next by itself; back asks and closes; reopening from the store resumes the
// stored episode at its stored position. Screenshots with and without the panel.

#include "presentation/screens/player/controllers/series_player_controller.h"
#include "presentation/screens/player/series_player_screen_state.h"
#include "presentation/services/recent_watch_storage.h"
#include "player_screen_host.h"
#include "player_screen_rig.h"
#include "support/media_clips.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kGlSeriesId = 31;
// Episode lengths in seconds: the second is short, so it ends while the test watches.
constexpr int kGlEpisodeSeconds[3] = {12, 8, 30};

class SeriesScreenRig : public PlayerScreenRig {
public:
    SeriesScreenRig(bool tv, bool arabic, QSize size)
        : PlayerScreenRig(playerScreenHostQml(tv, arabic, "/series", "SeriesPlayerScreen"), arabic, size)
    {}

    [[nodiscard]] QVariantList episodes() const
    {
        const QStringList titles{QStringLiteral("Arrival"), QStringLiteral("Pilot"),
                                 QStringLiteral("A rather long episode title that will not fit")};
        QVariantList list;
        for (int i = 0; i < 3; ++i)
            list << QVariantMap{{QStringLiteral("id"), QString::number(700 + i)},
                                {QStringLiteral("title"), titles.at(i)},
                                {QStringLiteral("streamUrl"), clipUrl(QStringLiteral("ep%1").arg(i + 1))},
                                {QStringLiteral("seasonNumber"), 1},
                                {QStringLiteral("episodeNumber"), i + 1},
                                {QStringLiteral("plot"),
                                 i == 1 ? QString() : QStringLiteral("Episode %1 of the test series, told in "
                                                                     "a plot long enough to take two lines.")
                                                          .arg(i + 1)}};
        return list;
    }

    QQuickItem *open(int initialIndex, bool resume = false)
    {
        const QVariantMap properties{{QStringLiteral("seriesTitle"), QStringLiteral("The Test Series")},
                                     {QStringLiteral("episodes"), episodes()},
                                     {QStringLiteral("initialEpisodeIndex"), initialIndex},
                                     {QStringLiteral("seriesId"), double(kGlSeriesId)},
                                     {QStringLiteral("poster"), QStringLiteral("http://img.test/series.jpg")},
                                     {QStringLiteral("resumeSavedEpisode"), resume}};
        return push(QStringLiteral("/series"), properties);
    }

    [[nodiscard]] SeriesPlayerController *series() const
    {
        return qobject_cast<SeriesPlayerController *>(player());
    }
    [[nodiscard]] int current() const { return series() ? series()->currentEpisodeIndex() : -1; }
    [[nodiscard]] int highlighted() const { return series() ? series()->highlightedEpisodeIndex() : -1; }
    [[nodiscard]] QString playingUrl() const { return player() ? player()->streamUrl() : QString(); }
    [[nodiscard]] QQuickItem *panel() const { return host->item(QStringLiteral("seriesEpisodePanel")); }
    // The panel is in view at the right edge (its slide finished).
    [[nodiscard]] bool panelIn() const
    {
        QQuickItem *p = panel();
        return p && qAbs(p->x() + p->width() - screen()->width()) < 0.5;
    }
    [[nodiscard]] bool panelOut() const
    {
        QQuickItem *p = panel();
        return p && p->x() >= screen()->width() - 0.5;
    }
    // The list offset of the panel's rows, counted from the top of its free space.
    [[nodiscard]] double listOffset() const
    {
        QQuickItem *list = host->item(QStringLiteral("episodePanelList"));
        return list->property("contentY").toDouble() + list->property("topMargin").toDouble();
    }

    // Left alone, the overlay hides and the root takes the keys again. The auto-hide leaves the
    // controls up while no player is active yet, until the next interaction: a start slower than
    // its three seconds (a loaded machine) is given that one interaction. Screen time runs five
    // times faster here, so the 8-second second episode does not end while the test waits.
    bool waitForHiddenOverlay()
    {
        const auto hidden = [&] { return !player()->controlsVisible(); };
        if (!driveForScreenTime(hidden, 5s, 100ms)) {
            player()->registerInteraction();
            if (!driveForScreenTime(hidden, 5s, 100ms))
                return false;
        }
        return focused() == QLatin1String("series_player");
    }

    std::optional<RecentSeriesWatch> stored()
    {
        auto read = probe(container->read(recentWatchStorageProvider)->getSeriesWatch(kGlSeriesId));
        driveUntil([&] { return read->done; }, 5000);
        return read->value ? *read->value : std::nullopt;
    }
};

} // namespace

class TestGlSeriesPlayerScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        const QStringList pictures{QStringLiteral("testsrc2=s=160x90:r=25"), QStringLiteral("smptebars=s=160x90:r=25"),
                                   QStringLiteral("rgbtestsrc=s=160x90:r=25")};
        for (int i = 0; i < 3; ++i) {
            TestSupport::HlsClipSpec spec;
            spec.picture = pictures.at(i);
            spec.seconds = kGlEpisodeSeconds[i];
            spec.vodPlaylist = true;
            QMap<QString, QByteArray> clip = TestSupport::makeHls(spec);
            QVERIFY(clip.contains(QStringLiteral("index.m3u8")));
            playerScreenRigClips()[QStringLiteral("ep%1").arg(i + 1)] = std::move(clip);
        }
    }

    void episodesByRemoteKeys()
    {
        SeriesScreenRig rig(true, false, {1920, 1080});
        QQuickItem *screen = rig.open(0);
        QVERIFY(screen);
        QVERIFY(rig.playingFrom(300));
        QCOMPARE(rig.focused(), QStringLiteral("series_player"));
        QCOMPARE(rig.playingUrl(), rig.clipUrl(QStringLiteral("ep1")));
        QCOMPARE(rig.host->item(QStringLiteral("seriesEpisodeLine"))->property("text").toString(),
                 QStringLiteral("Season 1 - Episode 1 - Arrival"));
        QVERIFY(rig.panelOut());
        QCOMPARE(rig.panel()->width(), 360.0);
        QVERIFY(rig.panel()->isVisible());

        // With the overlay hidden, Right opens the panel on the playing episode.
        QVERIFY(rig.waitForHiddenOverlay());
        rig.host->key(Qt::Key_Right);
        QVERIFY(rig.series()->episodeListOpen());
        QCOMPARE(rig.highlighted(), 0);
        QVERIFY(rig.driveUntil([&] { return rig.panelIn(); }, 2000));
        QCOMPARE(rig.focused(), QStringLiteral("series_player"));
        // Right again does nothing: the list and the root keep the keys.
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("series_player"));
        QVERIFY(rig.series()->episodeListOpen());
        QCOMPARE(rig.highlighted(), 0);

        // Down, Down, Up: the highlight moves and the list follows it under the frame.
        rig.host->key(Qt::Key_Down);
        rig.host->key(Qt::Key_Down);
        QCOMPARE(rig.highlighted(), 2);
        QVERIFY(rig.driveUntil([&] { return qAbs(rig.listOffset() - 180) < 0.5; }, 2000));
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.highlighted(), 1);
        QVERIFY(rig.driveUntil([&] { return qAbs(rig.listOffset() - 90) < 0.5; }, 2000));
        QVERIFY(rig.series()->episodeListOpen());

        // OK plays it and closes the panel.
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.current() == 1; }, 10000));
        QVERIFY(!rig.series()->episodeListOpen());
        QCOMPARE(rig.playingUrl(), rig.clipUrl(QStringLiteral("ep2")));
        QVERIFY(rig.playingFrom(100));
        QVERIFY(rig.driveUntil([&] { return rig.panelOut(); }, 2000));
        QCOMPARE(rig.host->item(QStringLiteral("seriesEpisodeLine"))->property("text").toString(),
                 QStringLiteral("Season 1 - Episode 2 - Pilot"));

        // Right again, then Left closes it; the highlight returns to the playing episode.
        QVERIFY(rig.waitForHiddenOverlay());
        rig.host->key(Qt::Key_Right);
        QVERIFY(rig.series()->episodeListOpen());
        rig.host->key(Qt::Key_Down);
        QCOMPARE(rig.highlighted(), 2);
        rig.host->key(Qt::Key_Left);
        QVERIFY(!rig.series()->episodeListOpen());
        QCOMPARE(rig.highlighted(), 1);
        QCOMPARE(rig.current(), 1);

        // Next and Prev on the overlay.
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("series_play"));
        for (int i = 0; i < 4; ++i)
            rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("series_next"));
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.current() == 2; }, 10000));
        QVERIFY(rig.playingFrom(100));
        for (int i = 0; i < 6; ++i)
            rig.host->key(Qt::Key_Left);
        QCOMPARE(rig.focused(), QStringLiteral("series_prev"));
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.current() == 1; }, 10000));
        QVERIFY(rig.playingFrom(100));

        // The short second episode ends and the third starts by itself, from its beginning.
        QVERIFY(rig.driveUntil([&] { return rig.current() == 2; }, (kGlEpisodeSeconds[1] + 10) * 1000));
        QCOMPARE(rig.playingUrl(), rig.clipUrl(QStringLiteral("ep3")));
        QVERIFY(rig.playingFrom(100));
        QVERIFY(rig.positionMs() < 4000);

        // Stored as the series' one entry, naming the episode that plays.
        QVERIFY(rig.playingFrom(4000));
        rig.pass(5200);
        std::optional<RecentSeriesWatch> saved = rig.stored();
        QVERIFY(saved);
        QCOMPARE(saved->episodeId, QStringLiteral("702"));
        QCOMPARE(saved->episodeNumber, qint64(3));
        QVERIFY(saved->positionMs > 3000);

        // Back asks, even with the panel open; Right to Exit, OK: saved and closed.
        QVERIFY(rig.waitForHiddenOverlay());
        rig.host->key(Qt::Key_Right);
        QVERIFY(rig.series()->episodeListOpen());
        rig.host->key(Qt::Key_Escape);
        QVERIFY(rig.driveUntil([&] { return rig.popupOpen(QStringLiteral("playerExitDialog")); }, 3000));
        QCOMPARE(rig.focused(), QStringLiteral("playerExitCancel"));
        rig.host->key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("playerExitConfirm"));
        const qint64 leftAt = rig.positionMs();
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.driveUntil([&] { return rig.flow()->depth() == 1 && !rig.screen(); }, 5000));
        saved = rig.stored();
        QVERIFY(saved);
        QCOMPARE(saved->episodeId, QStringLiteral("702"));
        QVERIFY2(saved->positionMs >= leftAt - 1000 && saved->positionMs <= leftAt + 3000,
                 qPrintable(QStringLiteral("%1 vs %2").arg(saved->positionMs).arg(leftAt)));
        QCOMPARE(saved->episodeStreamUrl, rig.clipUrl(QStringLiteral("ep3")));

        // Reopened from the store (to resume, on the first episode): the stored episode at its
        // stored position.
        QVERIFY(rig.open(0, true));
        QVERIFY(rig.driveUntil([&] { return rig.current() == 2; }, 10000));
        QVERIFY(rig.playingFrom(saved->positionMs - 1000));
        QVERIFY2(rig.positionMs() < saved->positionMs + 4000, qPrintable(QString::number(rig.positionMs())));
        QCOMPARE(rig.playingUrl(), rig.clipUrl(QStringLiteral("ep3")));
    }

    // The overlay, and the panel opened by the Episodes button, for looking at.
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
        SeriesScreenRig rig(tv, arabic, size);
        QVERIFY(rig.open(1));
        QVERIFY(rig.playingFrom(1000));
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("series_play"));
        rig.shot(QStringLiteral("series_overlay_") + suffix);

        // Up to Episodes, OK: the panel slides in and the root takes the keys.
        rig.host->key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("series_episodes"));
        rig.host->key(Qt::Key_Return);
        QVERIFY(rig.series()->episodeListOpen());
        QCOMPARE(rig.focused(), QStringLiteral("series_player"));
        QCOMPARE(rig.panel()->width(), tv ? 360.0 : 280.0);
        QVERIFY(rig.driveUntil([&] { return rig.panelIn(); }, 2000));
        // Scrolled to the playing episode while it was out of view.
        QVERIFY2(qAbs(rig.listOffset() - 90) < 1, qPrintable(QString::number(rig.listOffset())));
        rig.host->key(Qt::Key_Down);
        rig.pass(300);
        QCOMPARE(rig.highlighted(), 2);
        rig.shot(QStringLiteral("series_panel_") + suffix);
        if (tv)
            return;

        // A tap on a row plays that episode; the controls stay up.
        QQuickItem *row = rig.host->item(QStringLiteral("episodeRow0"));
        QVERIFY(row);
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(rig.host->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QVERIFY(rig.driveUntil([&] { return rig.current() == 0; }, 10000));
        QVERIFY(!rig.series()->episodeListOpen());
        QVERIFY(rig.player()->controlsVisible());
        QVERIFY(rig.playingFrom(100));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // As in the application: the engine's video textures are shared with every window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestGlSeriesPlayerScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_series_player_screen.moc"
