// The live fullscreen page's rules without a window: keys, swipes and the control pill's
// 3 seconds, in virtual time.

#include "presentation/screens/player/widgets/fullscreen_player_page_state.h"
#include "support/tv_key_metatypes.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Checks the page from outside, through the action keyAction() returns and the signals it sends.
// Only the tests that depend on time replace the clock.
class TestFullscreenPlayerPageState : public QObject {
    Q_OBJECT

private slots:
    // zap is the argument of zapRequested: -1 for the previous channel, 1 for the next, 0 for no
    // signal. Repeats act like first presses here, so a held arrow goes on zapping. Releasing a
    // key does nothing and is no interaction.
    void keys_data()
    {
        QTest::addColumn<TvLogicalKey>("logical");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("interactions");
        QTest::addColumn<int>("zap");
        QTest::addColumn<bool>("closes");

        using S = FullscreenPlayerPageState;
        QTest::newRow("escape") << TvLogicalKey::Escape << TvKeyKind::Down << int(S::Close) << 1 << 0 << true;
        QTest::newRow("backspace") << TvLogicalKey::Backspace << TvKeyKind::Down << int(S::Close) << 1 << 0 << true;
        QTest::newRow("game B") << TvLogicalKey::GameButtonB << TvKeyKind::Repeat << int(S::Close) << 1 << 0 << true;
        QTest::newRow("up zaps back") << TvLogicalKey::ArrowUp << TvKeyKind::Down << int(S::ZapPrevious) << 1 << -1
                                      << false;
        QTest::newRow("down repeat zaps on")
            << TvLogicalKey::ArrowDown << TvKeyKind::Repeat << int(S::ZapNext) << 1 << 1 << false;
        // No action of its own, but it still counts as an interaction.
        QTest::newRow("OK is an interaction")
            << TvLogicalKey::Select << TvKeyKind::Down << int(S::None) << 1 << 0 << false;
        QTest::newRow("left is an interaction")
            << TvLogicalKey::ArrowLeft << TvKeyKind::Repeat << int(S::None) << 1 << 0 << false;
        QTest::newRow("key up") << TvLogicalKey::ArrowDown << TvKeyKind::Up << int(S::None) << 0 << 0 << false;
    }
    void keys()
    {
        QFETCH(TvLogicalKey, logical);
        QFETCH(TvKeyKind, kind);
        QFETCH(int, action);
        QFETCH(int, interactions);
        QFETCH(int, zap);
        QFETCH(bool, closes);

        VirtualClock clock;
        // In place before the page is made, so that the page's timing uses the virtual clock, and
        // removed only after the page is destroyed.
        ClockOverride useClock(clock);
        FullscreenPlayerPageState page;
        page.setWindowFullscreen(false);
        QSignalSpy interaction(&page, &FullscreenPlayerPageState::interaction);
        QSignalSpy zaps(&page, &FullscreenPlayerPageState::zapRequested);
        QSignalSpy close(&page, &FullscreenPlayerPageState::closeRequested);
        TvKeyEvent event;
        event.kind = kind;
        event.logicalKey = logical;
        QCOMPARE(int(page.keyAction(event)), action);
        QCOMPARE(interaction.size(), interactions);
        QCOMPARE(zaps.size(), zap ? 1 : 0);
        if (zap)
            QCOMPARE(zaps.first().first().toInt(), zap);
        QCOMPARE(close.size(), closes ? 1 : 0);
    }

    // The moves of one drag are added up: 20 + 21 = 41 is too short, 20 + 22 = 42 zaps on and -30
    // - 12 = -42 zaps back.
    void swipes_data()
    {
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<int>("zap");
        QTest::newRow("41 down") << QList<double>{20, 21} << 0;
        QTest::newRow("42 down") << QList<double>{20, 22} << 1;
        QTest::newRow("42 up") << QList<double>{-30, -12} << -1;
        // The drag passes the limit at 60 but ends at 60 - 30 = 30. What counts is the sum when
        // the finger lifts, not the farthest point.
        QTest::newRow("back and forth") << QList<double>{60, -30} << 0;
    }
    void swipes()
    {
        QFETCH(QList<double>, moves);
        QFETCH(int, zap);
        FullscreenPlayerPageState page;
        page.setWindowFullscreen(false);
        QSignalSpy zaps(&page, &FullscreenPlayerPageState::zapRequested);
        page.dragStarted();
        for (double dy : moves)
            page.dragMoved(dy);
        page.dragEnded();
        QCOMPARE(zaps.size(), zap ? 1 : 0);
        if (zap)
            QCOMPARE(zaps.first().first().toInt(), zap);
        // The distance starts again with the next drag.
        page.dragStarted();
        // Too short by itself. If the 42 of the drag before were kept, the sum would be 72 and a
        // second zap would follow.
        page.dragMoved(30);
        page.dragEnded();
        QCOMPARE(zaps.size(), zap ? 1 : 0);
    }

    // Shown for 3 s on opening and after every interaction.
    void controlsHideAfterThreeSeconds()
    {
        VirtualClock clock;
        ClockOverride useClock(clock);
        FullscreenPlayerPageState page;
        page.setWindowFullscreen(false);
        page.open();
        QVERIFY(page.controlsVisible());
        clock.advance(2999ms);
        QVERIFY(page.controlsVisible());
        clock.advance(1ms);
        QVERIFY(!page.controlsVisible());
        page.pointerDown();
        QVERIFY(page.controlsVisible());
        // The pointer would let the controls hide after 3 s. The key at 2 s moves that to 5 s, so
        // they are still visible at 4 s and gone at 5 s.
        clock.advance(2s);
        TvKeyEvent down;
        down.logicalKey = TvLogicalKey::ArrowDown;
        QCOMPARE(int(page.keyAction(down)), int(FullscreenPlayerPageState::ZapNext));
        clock.advance(2s);
        QVERIFY(page.controlsVisible());
        clock.advance(1s);
        QVERIFY(!page.controlsVisible());
        page.close();
        // Input after close() must be harmless; the 5 s let any timer it might start run out while
        // the page still exists.
        page.pointerDown();
        clock.advance(5s);
    }
};

// Runs with a core application only, as the page state needs no window system.
QTEST_GUILESS_MAIN(TestFullscreenPlayerPageState)
#include "tst_fullscreen_player_page_state.moc"
