// Stall detection, the reconnect schedule and the reachability probe in virtual time.

#include "platform/async/clock.h"
#include "platform/system/host_lookup.h"
#include "presentation/playback/playback_recovery.h"

#include <QHostAddress>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds one player snapshot without an error. The duration is fixed at 60 s, so the positions
// used below stay well inside the stream.
VideoPlayerValue value(bool playing, bool buffering, qint64 positionMs, bool initialized = true)
{
    VideoPlayerValue v;
    v.isInitialized = initialized;
    v.isPlaying = playing;
    v.isBuffering = buffering;
    v.position = std::chrono::milliseconds(positionMs);
    v.duration = 60s;
    return v;
}

// Unscoped so that the values convert to int, which lets the data rows hold them in a
// `QList<int>`.
enum Answer { Resolves, Fails, NullAddress, Empty, Slow };

// Answers each lookup with the next scripted answer (the last repeats).
class ScriptedLookup : public HostLookup {
public:
    QList<int> answers;
    QStringList hosts;
    // Lookups begun so far, which is also the index of the next scripted answer.
    int calls = 0;

    QCoro::Task<QList<QHostAddress>> lookup(QString host, std::chrono::milliseconds) override
    {
        hosts << host;
        // Past the end `value()` falls back to the last answer; an empty script fails every
        // lookup.
        const int answer = answers.value(calls, answers.isEmpty() ? Fails : answers.last());
        // Counted before any wait, so a lookup that starts while a slow one is suspended takes the
        // next answer, and a callback can read the number of the latest lookup.
        ++calls;
        // The timeout argument is ignored here, so a slow lookup does deliver a good address, but
        // only after 3 s of virtual time.
        if (answer == Slow) {
            QCoro::Task<> waiting = Clock::instance().delay(3s);
            co_await waiting;
        }
        if (answer == Fails)
            throw HostLookupException(QStringLiteral("Host not found"));
        // A list with one null address is not empty, so checking the size alone would take it for
        // a success.
        if (answer == NullAddress)
            co_return QList<QHostAddress>{QHostAddress()};
        if (answer == Empty)
            co_return QList<QHostAddress>{};
        co_return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.1"))};
    }
};

} // namespace

// The tracker is handed its times as arguments and needs no clock. The schedule and probe tests
// install a `VirtualClock` before they create the object under test, so their timers run only when
// the test advances it.
class TestPlaybackRecovery : public QObject {
    Q_OBJECT

private slots:
    // A stream watched every 2 s: it moves for 6 s, then holds one value for `heldForMs`.
    void stallKinds_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("buffering");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<bool>("initialized");
        QTest::addColumn<qint64>("heldForMs");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("details");
        // The limits are inclusive: exactly 12 s of buffering counts as a stall, while the next
        // row stops 100 ms short and reports nothing.
        QTest::newRow("buffering 12 s") << true << true << false << true << qint64(12000) << "buffering-stall"
                                        << "bufferingFor=12s";
        QTest::newRow("buffering 11.9 s") << true << true << false << true << qint64(11900) << ""
                                          << "";
        QTest::newRow("buffering while paused 12 s")
            << false << true << false << true << qint64(12000) << "buffering-stall"
            << "bufferingFor=12s";
        QTest::newRow("playing, frozen 15 s") << true << false << false << true << qint64(15000) << "position-stall"
                                              << "stalledFor=15s";
        QTest::newRow("playing, frozen 14.9 s") << true << false << false << true << qint64(14900) << ""
                                                << "";
        // The details carry whole seconds, rounded down: 15.5 s reads as 15s.
        QTest::newRow("stopped 15.5 s") << false << false << false << true << qint64(15500) << "playback-stopped"
                                        << "stalledFor=15s";
        QTest::newRow("stopped 14 s") << false << false << false << true << qint64(14000) << ""
                                      << "";
        // A value that carries an error is never judged a stall, even though 30 s is past both
        // limits; the same goes for an uninitialised one below.
        QTest::newRow("error") << true << true << true << true << qint64(30000) << ""
                               << "";
        QTest::newRow("not initialised") << true << true << false << false << qint64(30000) << ""
                                         << "";
    }

    void stallKinds()
    {
        QFETCH(bool, playing);
        QFETCH(bool, buffering);
        QFETCH(bool, withError);
        QFETCH(bool, initialized);
        QFETCH(qint64, heldForMs);
        QFETCH(QString, reason);
        QFETCH(QString, details);

        PlaybackHealthTracker tracker;
        qint64 now = 1000;
        tracker.reset(value(true, false, 0), now);
        // Moves for 6 s first.
        for (int i = 1; i <= 3; ++i) {
            now += 2000;
            // `update()` returns true when the position moved, and that moment becomes the last
            // progress the frozen and stopped limits count from.
            QVERIFY(tracker.update(value(true, false, i * 2000), now));
            QVERIFY(!tracker.detectStall(value(true, false, i * 2000), now));
        }
        VideoPlayerValue held = value(playing, buffering, 6000, initialized);
        if (withError)
            held.errorDescription = QStringLiteral("boom");
        const qint64 heldFrom = now;
        // The position is still 6000, so this is no progress, but a buffering value starts its
        // count here, at 7000.
        QVERIFY(!tracker.update(held, now));
        std::optional<PlaybackStall> stall;
        while (now - heldFrom < heldForMs) {
            // Steps like the 2 s watchdog but clips the last step to land exactly on the limit:
            // 11900 is checked at 2000, 4000 and so on to 10000, then at 11900.
            now = std::min(now + 2000, heldFrom + heldForMs);
            QVERIFY(!tracker.update(held, now));
            if (!stall)
                stall = tracker.detectStall(held, now);
            // A stall may only show at the final step; for the 12 s row one at 10 s would fail.
            if (stall && now - heldFrom < heldForMs)
                QFAIL("stalled too early");
        }
        // Buffering counts from the first value that buffers, the others from the last progress.
        QCOMPARE(stall ? stall->reason : QString(), reason);
        QCOMPARE(stall ? stall->details : QString(), details);
    }

    void bufferingIsReportedBeforeAFrozenPosition()
    {
        PlaybackHealthTracker tracker;
        // A reset with a buffering value starts the buffering count at once. By 16000 both the 12
        // s and the 15 s limits have passed, and buffering wins.
        tracker.reset(value(true, true, 5000), 0);
        tracker.update(value(true, true, 5000), 12000);
        QCOMPARE(tracker.detectStall(value(true, true, 5000), 16000)->reason, QStringLiteral("buffering-stall"));
        // Buffering that ends restarts the count.
        tracker.update(value(true, false, 5000), 16500);
        QVERIFY(!tracker.bufferingSinceMs());
        tracker.update(value(true, true, 5000), 17000);
        QCOMPARE(*tracker.bufferingSinceMs(), qint64(17000));
        // Cleared times: nothing to judge until progress is seen again.
        tracker.clearTimes();
        // `clearTimes()` keeps the position, so playback can still resume from it, whereas
        // `clear()` drops that too.
        QVERIFY(!tracker.detectStall(value(false, false, 5000), 100000));
        QCOMPARE(tracker.lastPosition(), std::chrono::microseconds(5s));
        tracker.clear();
        QCOMPARE(tracker.lastPosition(), std::chrono::microseconds(0));
    }

    void backoffAndTheOnePendingAttempt()
    {
        // A start other than zero shows that `dueAtMs()` is a clock time and not a delay: 50000 +
        // 10000 gives 60000.
        VirtualClock clock(50000);
        ClockOverride useClock(clock);
        QObject context;
        ReconnectSchedule schedule;
        QList<std::chrono::milliseconds> delays;
        for (int i = 0; i < 6; ++i)
            delays << schedule.takeDelay(false);
        QCOMPARE(delays, (QList<std::chrono::milliseconds>{2s, 5s, 10s, 15s, 15s, 15s}));
        // An immediate attempt waits 0 ms and leaves the index alone, here at 3, the last step (15
        // s). After a reset it stays 0, so the next ordinary delay is still 2 s.
        QCOMPARE(schedule.takeDelay(true), 0ms);
        QCOMPARE(schedule.backoffIndex(), 3);
        schedule.resetBackoff();
        QCOMPARE(schedule.takeDelay(true), 0ms);
        QCOMPARE(schedule.backoffIndex(), 0);
        QCOMPARE(schedule.takeDelay(false), 2s);

        int fired = 0;
        schedule.arm(10s, &context, [&] {
            ++fired;
            QVERIFY(!schedule.isPending());
            QVERIFY(!schedule.dueAtMs());
        });
        QCOMPARE(*schedule.dueAtMs(), qint64(60000));
        QVERIFY(!schedule.isDueSoon(clock.nowMs()));
        // Leaves 801 ms to go; one more millisecond reaches the 800 ms at which an attempt counts
        // as due soon.
        clock.advance(9199ms);
        QVERIFY(!schedule.isDueSoon(clock.nowMs()));
        clock.advance(1ms);
        QVERIFY(schedule.isDueSoon(clock.nowMs()));
        // Arming again replaces the pending attempt.
        schedule.arm(3s, &context, [&] { fired += 10; });
        // Runs past both due times, 3 s after the second arming and 10 s after the first. A count
        // of 10 rather than 11 shows that the first callback was dropped.
        clock.advance(5s);
        QCOMPARE(fired, 10);
        // `cancel()` tells whether something was pending; an attempt that has fired no longer is.
        QVERIFY(!schedule.cancel());
        schedule.arm(1s, &context, [&] { ++fired; });
        QVERIFY(schedule.cancel());
        clock.advance(5s);
        QCOMPARE(fired, 10);
    }

    void probeReportsTheNetworkComingBack_data()
    {
        QTest::addColumn<QList<int>>("answers");   // per lookup: Resolves, Fails, NullAddress, Slow
        QTest::addColumn<int>("restoredAtLookup"); // 0: never
        QTest::newRow("resolving all along") << QList<int>{Resolves, Resolves, Resolves, Resolves} << 0;
        // Only a success that follows a failure counts, so lookup 1 reports nothing and lookup 4
        // does.
        QTest::newRow("back after an outage") << QList<int>{Resolves, Fails, Fails, Resolves, Resolves} << 4;
        QTest::newRow("a null address is no answer") << QList<int>{Fails, NullAddress, NullAddress, Resolves} << 4;
        QTest::newRow("an empty answer is no answer") << QList<int>{Empty, Resolves} << 2;
        QTest::newRow("a lookup over 2 s is an outage") << QList<int>{Slow, Resolves} << 2;
    }

    void probeReportsTheNetworkComingBack()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, restoredAtLookup);
        VirtualClock clock(0);
        ClockOverride useClock(clock);
        ScriptedLookup lookup;
        lookup.answers = answers;
        QObject context;
        ReachabilityProbe probe(lookup, QStringLiteral("probe.test"));
        int restoredAt = 0;
        QVERIFY(probe.start(
            &context, [] { return true; },
            [&] {
                // Keeps the first report only.
                if (restoredAt == 0)
                    restoredAt = lookup.calls;
            }));
        // A second start is refused while the probe runs and must not replace the callbacks, or
        // `restoredAt` would stay 0.
        QVERIFY(!probe.start(
            &context, [] { return true; }, [] {}));
        // Two ticks more than there are answers, so the repeated last answer is tried too and a
        // slow lookup has time to finish.
        clock.advance(std::chrono::milliseconds(2000 * (answers.size() + 2)));
        QCOMPARE(restoredAt, restoredAtLookup);
        QCOMPARE(lookup.hosts.first(), QStringLiteral("probe.test"));
        QVERIFY(probe.stop());
        QVERIFY(!probe.stop());
        QVERIFY(!probe.hasSeenOutage());
    }

    void probeLooksUpOnlyWhenAskedAndDropsStoppedLookups()
    {
        VirtualClock clock(0);
        ClockOverride useClock(clock);
        FakeHostLookup lookup;
        const QString host = QStringLiteral("probe.test");
        QObject context;
        ReachabilityProbe probe(lookup, host);
        // Captured by reference, so changing it steers the probe that is already running.
        bool wanted = false;
        int restored = 0;
        probe.start(
            &context, [&] { return wanted; }, [&] { ++restored; });
        // Three ticks pass without a lookup because the condition is asked at each tick.
        clock.advance(6s);
        QVERIFY(lookup.lookedUp().isEmpty());
        wanted = true;
        clock.advance(2s); // fails: an outage
        QCOMPARE(lookup.lookedUp().size(), 1);
        QVERIFY(probe.hasSeenOutage());
        lookup.setAnswer(host, {QHostAddress(QStringLiteral("2001:db8::1"))});
        // With 1 s of latency the lookup begun at the next tick is still open when the advance
        // ends.
        lookup.setLatency(1s);
        clock.advance(2s);
        QVERIFY(probe.isLookupInFlight());
        probe.stop();
        // The good answer would arrive now, after a seen outage, yet a stopped probe must not
        // report it.
        clock.advance(1s);
        QCOMPARE(restored, 0);
        // A new start forgets the outage: a host that resolves says nothing yet.
        lookup.setLatency(0ms);
        probe.start(
            &context, [&] { return wanted; }, [&] { ++restored; });
        // Two ticks that both resolve.
        clock.advance(4s);
        QCOMPARE(restored, 0);
        QVERIFY(!probe.hasSeenOutage());
    }
};

QTEST_GUILESS_MAIN(TestPlaybackRecovery)
#include "tst_playback_recovery.moc"
