// The players' controls without a window: the clock text, the seek bar's key-hold acceleration
// and slider range, its drag that seeks on release, and the action button's keys.

#include "platform/async/clock.h"
#include "presentation/screens/player/widgets/player_seek_bar_state.h"
#include "presentation/screens/player/widgets/player_time_formatter.h"
#include "support/tv_key_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// One scripted arrow event: at `atMs`, direction -1/+1, kind; `expect` the seek target in
// seconds (-1: no seek).
struct ControlsArrowStep {
    // Time of the event counted from the start of the row; holdSteps adds a fixed origin before
    // the tracker sees it.
    qint64 atMs;
    int direction;
    TvKeyKind kind;
    // Absolute target, not a step: 110 means the player is asked to go to 110 s. Since 0 is a real
    // target (the start of the film), "no seek" needs the negative value.
    qint64 expectSeconds;
};

} // namespace

// QTest keeps column values as QVariant, so the list type must be known to the meta-type system
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(QList<ControlsArrowStep>)

class TestPlayerControls : public QObject {
    Q_OBJECT

private slots:
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // The hours part appears only from 3600 s on: 3599 s is still "59:59", while 3600 s
        // becomes "01:00:00". Negative input counts as zero.
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("00:59");
        QTest::newRow("61 s") << qint64(61) << QStringLiteral("01:01");
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("59:59");
        QTest::newRow("one hour") << qint64(3600) << QStringLiteral("01:00:00");
        QTest::newRow("ten hours") << qint64(36000) << QStringLiteral("10:00:00");
        QTest::newRow("negative") << qint64(-5) << QStringLiteral("00:00");
        // 10,000,000 s would be 2777:46:40, but the text stops at 2400 hours, which is 8,640,000
        // s.
        QTest::newRow("clamped") << qint64(10000000) << QStringLiteral("2400:00:00");
    }
    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(PlayerTimeFormatter::formatDuration(std::chrono::seconds(seconds)), text);
    }

    void truncatesToWholeSeconds()
    {
        // 1999 ms is cut to 1 s, not rounded to 2, so the clock never shows a second that has not
        // been reached.
        QCOMPARE(PlayerTimeFormatter::formatDuration(1999ms), QStringLiteral("00:01"));
        QCOMPARE(PlayerTimeFormatter::formatMs(-1), QStringLiteral("00:00"));
    }

    void holdSteps_data()
    {
        QTest::addColumn<qint64>("positionSeconds");
        QTest::addColumn<qint64>("durationSeconds");
        QTest::addColumn<QList<ControlsArrowStep>>("steps");
        const auto down = TvKeyKind::Down;
        const auto rep = TvKeyKind::Repeat;
        const auto up = TvKeyKind::Up;
        // Repeats every 100 ms: 10 s steps below 0.9 s, 20 s below 1.7 s, 40 s below 3 s, then 60 s.
        QList<ControlsArrowStep> dense;
        // Starts at the row's player position, because the first press steps from there and each
        // later repeat builds on the target before it.
        qint64 target = 100;
        // 31 events, worked out: nine steps of 10 (0 to 800 ms) reach 190, eight of 20 (900 to
        // 1600 ms) reach 350, thirteen of 40 (1700 to 2900 ms) reach 870, and the last one of 60
        // at 3000 ms reaches 930.
        for (qint64 t = 0; t <= 3000; t += 100) {
            target += t < 900 ? 10 : t < 1700 ? 20 : t < 3000 ? 40 : 60;
            dense.append({t, 1, t == 0 ? down : rep, target});
        }
        // The duration of 100000 s lies far above the final 930 s, so the limit at the end of the
        // film cannot hide a wrong step.
        QTest::newRow("held right accelerates") << qint64(100) << qint64(100000) << dense;
        // The player still reports 100 s at the second press, yet the result is 120: the step is
        // added to the target of 110 that is still pending. A key up asks for no seek.
        QTest::newRow("two presses build on the target")
            << qint64(100) << qint64(0)
            << QList<ControlsArrowStep>{{0, 1, down, 110}, {100, 1, up, -1}, {300, 1, down, 120}, {400, 1, up, -1}};
        // By 1100 ms the old target has expired, so the step is again 100 + 10 and not 110 + 10.
        QTest::newRow("a press after 1 s starts from the player")
            << qint64(100) << qint64(0)
            << QList<ControlsArrowStep>{{0, 1, down, 110}, {100, 1, up, -1}, {1100, 1, down, 110}};
        // The repeat at 1200 ms is past 0.9 s and adds 20, giving 150. The left press keeps that
        // target but restarts the acceleration, so it goes back by 10 to 140, not by 20 to 130.
        QTest::newRow("left while right repeats starts a new hold from the target")
            << qint64(100) << qint64(0)
            << QList<ControlsArrowStep>{{0, 1, down, 110},
                                        {400, 1, rep, 120},
                                        {800, 1, rep, 130},
                                        {1200, 1, rep, 150},
                                        {1300, -1, down, 140}};
        // The gaps of 400 ms keep the hold alive, those of 500 ms end it. At 1300 ms an unbroken
        // hold would add 20 and give 150; the expected 140 is 130 + 10.
        QTest::newRow("repeats more than 420 ms apart fall back to 10 s")
            << qint64(100) << qint64(0)
            << QList<ControlsArrowStep>{
                   {0, 1, down, 110}, {400, 1, rep, 120}, {800, 1, rep, 130}, {1300, 1, rep, 140}, {1800, 1, rep, 150}};
        // 5 - 10 would be -5 s. The target is raised to 0 and is still sent as a seek.
        QTest::newRow("back from 5 s stops at 0")
            << qint64(5) << qint64(60) << QList<ControlsArrowStep>{{0, -1, down, 0}};
        QTest::newRow("forward past the end stops at the duration")
            << qint64(55) << qint64(60) << QList<ControlsArrowStep>{{0, 1, down, 60}};
        // A duration of 0 means "not known", not "ends at 0": 55 + 10 stays 65 instead of being
        // cut back as in the row above.
        QTest::newRow("unknown duration sets no limit")
            << qint64(55) << qint64(0) << QList<ControlsArrowStep>{{0, 1, down, 65}};
        // The left key up at 100 ms must not end the right hold that began at 0. At 1000 ms the
        // hold is therefore past 0.9 s and adds 20 (130 to 150); a hold counted anew from 400 ms
        // would add only 10.
        QTest::newRow("key up of the other arrow keeps the hold")
            << qint64(100) << qint64(0)
            << QList<ControlsArrowStep>{
                   {0, 1, down, 110}, {100, -1, up, -1}, {400, 1, rep, 120}, {800, 1, rep, 130}, {1000, 1, rep, 150}};
    }
    void holdSteps()
    {
        QFETCH(qint64, positionSeconds);
        QFETCH(qint64, durationSeconds);
        QFETCH(QList<ControlsArrowStep>, steps);
        // One tracker serves the whole row, since its pending target and the start of the hold
        // carry over from step to step.
        SeekHoldTracker tracker;
        // The player lags: its position stays where it was.
        const milliseconds position = std::chrono::seconds(positionSeconds);
        const milliseconds duration = std::chrono::seconds(durationSeconds);
        // Both tracker calls get the same shifted time, so a step at 300 ms arrives as 50300. Only
        // the differences between steps matter to the expected values.
        const qint64 origin = 50000;
        for (const ControlsArrowStep &step : steps) {
            // Runs before the arrow and at the same time, so a target that has run out by then is
            // gone before the arrow could build on it.
            tracker.expirePendingTarget(origin + step.atMs);
            const auto target = tracker.onArrow(step.direction, step.kind, position, duration, origin + step.atMs);
            // Named so that the bytes outlive the statement: constData() points into it, and the
            // message tells which step of the row failed.
            const QByteArray where = QByteArray::number(step.atMs) + " ms";
            if (step.expectSeconds < 0) {
                QVERIFY2(!target, where.constData());
            } else {
                // A failed QVERIFY2 leaves the function, so the dereference below is reached only
                // with a target present.
                QVERIFY2(target, where.constData());
                // The tracker answers in milliseconds while the rows are in seconds: 110 is
                // compared as 110000.
                QCOMPARE(target->count(), step.expectSeconds * 1000);
            }
        }
    }

    void sliderMaximum_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<int>("maximum");
        // An unknown duration gives a range of 0 to 1, but a known one below a second gives 0. The
        // maximum counts whole seconds, so 60999 ms is cut to 60.
        QTest::newRow("unknown") << qint64(0) << 1;
        QTest::newRow("under a second") << qint64(400) << 0;
        QTest::newRow("one minute") << qint64(60999) << 60;
    }
    void sliderMaximum()
    {
        QFETCH(qint64, durationMs);
        QFETCH(int, maximum);
        QCOMPARE(PlayerSeekBarState::sliderMaximumFor(milliseconds(durationMs)), maximum);
    }

    void seekBarKeys_data()
    {
        QTest::addColumn<TvLogicalKey>("logical");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("seeks");
        QTest::addColumn<int>("moveUps");
        QTest::newRow("right down seeks") << TvLogicalKey::ArrowRight << TvKeyKind::Down << true << 1 << 0;
        QTest::newRow("left repeat seeks") << TvLogicalKey::ArrowLeft << TvKeyKind::Repeat << true << 1 << 0;
        // The release of an arrow is taken although it seeks nothing, so the other handlers do not
        // get half of a key press.
        QTest::newRow("left up is taken") << TvLogicalKey::ArrowLeft << TvKeyKind::Up << true << 0 << 0;
        QTest::newRow("up moves up") << TvLogicalKey::ArrowUp << TvKeyKind::Down << true << 0 << 1;
        // Only a fresh press moves up; a held key is returned as not handled and sends no signal.
        QTest::newRow("up repeat ignored") << TvLogicalKey::ArrowUp << TvKeyKind::Repeat << false << 0 << 0;
        QTest::newRow("down passes on") << TvLogicalKey::ArrowDown << TvKeyKind::Down << false << 0 << 0;
        QTest::newRow("OK passes on") << TvLogicalKey::Select << TvKeyKind::Down << false << 0 << 0;
    }
    void seekBarKeys()
    {
        QFETCH(TvLogicalKey, logical);
        QFETCH(TvKeyKind, kind);
        QFETCH(bool, handled);
        QFETCH(int, seeks);
        QFETCH(int, moveUps);
        // The clock is declared before its override, so the override is undone first when the
        // locals are destroyed in reverse order.
        VirtualClock clock(1000);
        ClockOverride useClock(clock);
        PlayerSeekBarState bar;
        QSignalSpy seekSpy(&bar, &PlayerSeekBarState::seekRequested);
        QSignalSpy upSpy(&bar, &PlayerSeekBarState::moveUpRequested);
        QSignalSpy interactions(&bar, &PlayerSeekBarState::interaction);
        TvKeyEvent event;
        event.kind = kind;
        event.logicalKey = logical;
        QCOMPARE(bar.handleKeyEvent(event), handled);
        QCOMPARE(seekSpy.size(), seeks);
        QCOMPARE(upSpy.size(), moveUps);
        // An interaction is reported exactly when a seek or a move up is. The left key up is
        // handled but counts 0 here.
        QCOMPARE(interactions.size(), seeks + moveUps);
    }

    void losingFocusForgetsTheTarget()
    {
        VirtualClock clock(1000);
        ClockOverride useClock(clock);
        PlayerSeekBarState bar;
        bar.setFocused(true);
        QSignalSpy seeks(&bar, &PlayerSeekBarState::seekRequested);
        TvKeyEvent right;
        right.logicalKey = TvLogicalKey::ArrowRight;
        bar.handleKeyEvent(right);
        // A new bar stands at 0, so the first press asks for 0 + 10 s.
        QCOMPARE(seeks.last().first().toLongLong(), 10000);
        bar.setFocused(false);
        QVERIFY(!bar.tracker().pendingTarget());
        bar.setFocused(true);
        // 100 ms is too short for the target to expire by itself; the tracker rows above build on
        // a target after 300 ms. If focus loss had kept it, the second press would ask for 20000
        // and not 10000 again.
        clock.advance(100ms);
        bar.handleKeyEvent(right);
        QCOMPARE(seeks.last().first().toLongLong(), 10000);
    }

    void dragSeeksOnceOnRelease()
    {
        PlayerSeekBarState bar;
        QSignalSpy seeks(&bar, &PlayerSeekBarState::seekRequested);
        QSignalSpy interactions(&bar, &PlayerSeekBarState::interaction);
        bar.dragMoved(0.4);
        bar.dragMoved(0.6);
        QVERIFY(bar.dragging());
        // Moving only shows the new place. The two moves count as interactions but must not seek,
        // or the player would be sent to every point the finger passes.
        QCOMPARE(seeks.size(), 0);
        QCOMPARE(interactions.size(), 2);
        bar.dragReleased(0.6);
        QVERIFY(!bar.dragging());
        QCOMPARE(seeks.size(), 1);
        // The drag value is in seconds and is rounded to a whole one: 0.6 becomes 1 s, sent as
        // 1000 ms.
        QCOMPARE(seeks.first().first().toLongLong(), 1000);
    }

    void actionButtonKeys_data()
    {
        QTest::addColumn<TvLogicalKey>("logical");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<bool>("neighbours");
        QTest::addColumn<int>("action");
        using K = TvActionButtonKeys;
        // Left, right and up need a neighbour on that side, otherwise the key is ignored. Down is
        // reported even without one.
        QTest::newRow("left with neighbour") << TvLogicalKey::ArrowLeft << TvKeyKind::Down << true << int(K::MoveLeft);
        QTest::newRow("left without") << TvLogicalKey::ArrowLeft << TvKeyKind::Down << false << int(K::Ignore);
        QTest::newRow("right with") << TvLogicalKey::ArrowRight << TvKeyKind::Down << true << int(K::MoveRight);
        QTest::newRow("up without") << TvLogicalKey::ArrowUp << TvKeyKind::Down << false << int(K::Ignore);
        QTest::newRow("down always") << TvLogicalKey::ArrowDown << TvKeyKind::Down << false << int(K::MoveDown);
        QTest::newRow("select") << TvLogicalKey::Select << TvKeyKind::Down << false << int(K::Press);
        QTest::newRow("enter") << TvLogicalKey::Enter << TvKeyKind::Down << false << int(K::Press);
        QTest::newRow("numpad enter") << TvLogicalKey::NumpadEnter << TvKeyKind::Down << false << int(K::Press);
        QTest::newRow("space") << TvLogicalKey::Space << TvKeyKind::Down << false << int(K::Press);
        QTest::newRow("game A") << TvLogicalKey::GameButtonA << TvKeyKind::Down << false << int(K::Press);
        // Only Down events act. A repeat of OK is ignored, so holding the key presses the button
        // once.
        QTest::newRow("OK repeat") << TvLogicalKey::Select << TvKeyKind::Repeat << true << int(K::Ignore);
        QTest::newRow("down up") << TvLogicalKey::ArrowDown << TvKeyKind::Up << true << int(K::Ignore);
        QTest::newRow("media key") << TvLogicalKey::MediaPlayPause << TvKeyKind::Down << true << int(K::Ignore);
    }
    void actionButtonKeys()
    {
        QFETCH(TvLogicalKey, logical);
        QFETCH(TvKeyKind, kind);
        QFETCH(bool, neighbours);
        QFETCH(int, action);
        TvKeyEvent event;
        event.kind = kind;
        event.logicalKey = logical;
        // The same flag goes to all three neighbour parameters, so a row says "all sides" or
        // "none". The enum is compared as int because the column is one.
        QCOMPARE(int(TvActionButtonKeys::actionFor(event, neighbours, neighbours, neighbours)), action);
    }
};

QTEST_MAIN(TestPlayerControls)
#include "tst_player_controls.moc"
