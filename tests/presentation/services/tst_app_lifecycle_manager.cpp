// The lifecycle manager over the real playback registry, with fake player handles and owners'
// hooks, in virtual time.

#include "platform/async/clock.h"
#include "support/fake_video_engine.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/services/app_lifecycle_manager.h"
#include "presentation/services/playback_registry.h"
#include "../playback/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry a list with it.
// CaptureLog empties it at the start of each capture.
QStringList g_lines;
// Keeps only lines that start with the lifecycle prefix. Other messages are dropped while this
// handler is installed; they are not passed on to the previous one.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(u"[Lifecycle] "_s))
        g_lines.append(message);
}

// Installs the handler for the lifetime of the object. The destructor puts the previous one back
// even when a failed check returns from the test early.
struct CaptureLog {
    QtMessageHandler previous;
    CaptureLog()
        : previous(qInstallMessageHandler(captureMessages))
    {
        g_lines.clear();
    }
    ~CaptureLog() { qInstallMessageHandler(previous); }
};

// Turns a name from the tables back into a state by asking appLifecycleStateName for each one, so
// the names in the tables are the ones the code itself uses. An unknown name ends the program,
// since qFatal does not return.
AppLifecycleState stateNamed(const QString &name)
{
    for (const AppLifecycleState state :
         {AppLifecycleState::resumed, AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused,
          AppLifecycleState::detached}) {
        if (appLifecycleStateName(state) == name)
            return state;
    }
    qFatal("unknown state");
}

} // namespace

// Time stands still unless a test advances the virtual clock, so the 1600 ms delay is checked to
// the millisecond without waiting. Each test run gets its own clock and video platform.
class TestAppLifecycleManager : public QObject {
    Q_OBJECT

private:
    // Clock and platform are owned here through raw pointers: init creates them and cleanup
    // deletes them. The override objects are given references to them and so must not outlive
    // them.
    VirtualClock *m_clock = nullptr;
    std::unique_ptr<ClockOverride> m_useClock;
    FakeVideoPlatform *m_platform = nullptr;
    std::unique_ptr<VideoPlayerPlatformOverride> m_usePlatform;

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        m_platform = new FakeVideoPlatform();
        m_usePlatform = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
    }
    void cleanup()
    {
        // Undone in the reverse order of init: each override is ended before the object it refers
        // to is deleted.
        m_usePlatform.reset();
        delete m_platform;
        m_useClock.reset();
        delete m_clock;
    }

    // Events as "state@ms"; what the owners hear as "background@ms" / "foreground@ms"; the
    // manager's own debug lines.
    void stopScheduling_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("playerPausedAtEnd");

        QTest::newRow("paused stops after 1600 ms")
            << QStringList{u"paused@0"_s} << QStringList{u"background@1600"_s}
            << QStringList{u"[Lifecycle] state=paused"_s, u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] run scheduled stop state=paused"_s}
            << true;
        // Resuming at 1000 is 600 ms before the stop is due. The stop is cancelled, so the owners
        // hear only foreground and the player goes on playing.
        QTest::newRow("resumed within 1600 ms cancels")
            << QStringList{u"paused@0"_s, u"resumed@1000"_s} << QStringList{u"foreground@1000"_s}
            << QStringList{u"[Lifecycle] state=paused"_s, u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] state=resumed"_s, u"[Lifecycle] cancel scheduled stop reason=resumed"_s}
            << false;
        // Inactive alone schedules nothing, so there is no cancel line. The owners still hear
        // foreground on every resume.
        QTest::newRow("resumed with nothing pending")
            << QStringList{u"inactive@0"_s, u"resumed@10"_s} << QStringList{u"foreground@10"_s}
            << QStringList{u"[Lifecycle] state=inactive"_s, u"[Lifecycle] state=resumed"_s} << false;
        // Hidden and inactive neither cancel the pending stop nor push it back: it runs at 0 +
        // 1600, not 1600 after the last event.
        QTest::newRow("hidden and inactive after pause keep the stop")
            << QStringList{u"paused@0"_s, u"hidden@300"_s, u"inactive@900"_s} << QStringList{u"background@1600"_s}
            << QStringList{u"[Lifecycle] state=paused"_s, u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] state=hidden"_s, u"[Lifecycle] state=inactive"_s,
                           u"[Lifecycle] run scheduled stop state=paused"_s}
            << true;
        // Detached does not wait out the delay: it cancels the pending stop and stops at 500. Only
        // one background call is heard, so nothing runs again at 1600.
        QTest::newRow("detached before the delay stops at once")
            << QStringList{u"paused@0"_s, u"detached@500"_s} << QStringList{u"background@500"_s}
            << QStringList{u"[Lifecycle] state=paused"_s, u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] state=detached"_s, u"[Lifecycle] cancel scheduled stop reason=detached"_s}
            << true;
        QTest::newRow("detached with nothing pending") << QStringList{u"detached@0"_s} << QStringList{u"background@0"_s}
                                                       << QStringList{u"[Lifecycle] state=detached"_s} << true;
        // The second paused is dropped before it is logged and leaves the schedule alone; a
        // restart would have moved the stop to 2600.
        QTest::newRow("the same state twice is handled once")
            << QStringList{u"paused@0"_s, u"paused@1000"_s} << QStringList{u"background@1600"_s}
            << QStringList{u"[Lifecycle] state=paused"_s, u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] run scheduled stop state=paused"_s}
            << true;
        // Hidden in between makes the second paused a real change, so the delay starts anew: 1200
        // + 1600 = 2800. The first stop is replaced without a cancel line.
        QTest::newRow("paused again restarts the delay")
            << QStringList{u"paused@0"_s, u"hidden@1000"_s, u"paused@1200"_s} << QStringList{u"background@2800"_s}
            << QStringList{u"[Lifecycle] state=paused"_s,
                           u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] state=hidden"_s,
                           u"[Lifecycle] state=paused"_s,
                           u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] run scheduled stop state=paused"_s}
            << true;
        // The stop ran at 1600, so the resume finds nothing to cancel. The owners hear foreground,
        // but the player stays paused: resuming does not start it again.
        QTest::newRow("resumed after the stop ran")
            << QStringList{u"paused@0"_s, u"resumed@2000"_s} << QStringList{u"background@1600"_s, u"foreground@2000"_s}
            << QStringList{u"[Lifecycle] state=paused"_s, u"[Lifecycle] schedule stop state=paused delay=1600ms"_s,
                           u"[Lifecycle] run scheduled stop state=paused"_s, u"[Lifecycle] state=resumed"_s}
            << true;
    }
    void stopScheduling()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, lines);
        QFETCH(bool, playerPausedAtEnd);

        PlaybackRegistry registry;
        QStringList calls;
        QObject owner;
        // The first hook is the background one, the second the foreground one. Both note the
        // virtual time at which they are called.
        registry.registerLifecycleHooks(
            &owner,
            [&calls, this]() -> QCoro::Task<> {
                calls.append(u"background@"_s + QString::number(m_clock->nowMs()));
                // The hook itself is no coroutine: it records the call at once and returns a task
                // from an inner lambda without captures, so that task holds no reference into the
                // hook.
                return []() -> QCoro::Task<> { co_return; }();
            },
            [&calls, this]() -> QCoro::Task<> {
                calls.append(u"foreground@"_s + QString::number(m_clock->nowMs()));
                return []() -> QCoro::Task<> { co_return; }();
            });
        auto handle =
            VideoPlayerController::networkUrl(QUrl(u"http://tv.example/live"_s), {}, VideoViewType::textureView);
        probe(handle->initialize());
        probe(handle->play());
        // Lets the queued work of initialize and play finish. The player has to be playing at the
        // start, or the last check could not tell that a stop paused it.
        m_clock->runPending();
        registry.registerVideoPlayerController(handle);
        QVERIFY(handle->value().isPlaying);

        AppLifecycleManager manager(registry);
        // Created after the player is set up, so the captured lines begin with the first event.
        CaptureLog log;
        for (const QString &event : events) {
            const QStringList parts = event.split(u'@');
            // Event times count from the start of the test, while advance takes a step: for
            // hidden@300 followed by inactive@900 the second step is 600. The events of a row must
            // therefore be in rising order.
            m_clock->advance(std::chrono::milliseconds(parts.at(1).toLongLong() - m_clock->nowMs()));
            // The clock moves before the state changes, so a stop due earlier has already run.
            // With paused@0 and resumed@2000 it runs at 1600.
            manager.didChangeAppLifecycleState(stateNamed(parts.at(0)));
            m_clock->runPending();
        }
        // Far beyond the 1600 ms delay, so a stop that was wrongly left pending or scheduled twice
        // would show up in the calls.
        m_clock->advance(10s);
        QCOMPARE(calls, heard);
        QCOMPARE(g_lines, lines);
        QCOMPARE(!handle->value().isPlaying, playerPausedAtEnd);
        QVERIFY(!manager.hasPendingStop());
    }

    // The registry is told who asks.
    void sourcesNameTheState()
    {
        PlaybackRegistry registry;
        AppLifecycleManager manager(registry);
        CaptureLog log;
        // Takes the place of the CaptureLog handler for this test, because the lines wanted here
        // contain the source anywhere in the text and need not start with the lifecycle prefix. It
        // fills the same list.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                if (m.contains(u"appLifecycle:"_s))
                    g_lines.append(m);
            });
        manager.didChangeAppLifecycleState(AppLifecycleState::paused);
        // The full delay has to pass before the resume; otherwise the stop would be cancelled and
        // the paused source would not reach the registry.
        m_clock->advance(1600ms);
        manager.didChangeAppLifecycleState(AppLifecycleState::resumed);
        manager.didChangeAppLifecycleState(AppLifecycleState::detached);
        m_clock->runPending();
        // Puts the CaptureLog handler back before the checks, so an early return cannot leave the
        // lambda installed. CaptureLog then restores the one before it.
        qInstallMessageHandler(previous);
        // One line is enough, as the number the registry writes for each request is not fixed
        // here. On failure all captured lines are printed.
        QVERIFY2(g_lines.filter(u"appLifecycle:paused"_s).size() >= 1, qPrintable(g_lines.join(u'\n')));
        QVERIFY2(g_lines.filter(u"appLifecycle:resumed"_s).size() >= 1, qPrintable(g_lines.join(u'\n')));
        QVERIFY2(g_lines.filter(u"appLifecycle:detached"_s).size() >= 1, qPrintable(g_lines.join(u'\n')));
    }

    void attachOnce()
    {
        PlaybackRegistry registry;
        AppLifecycleManager manager(registry);
        QVERIFY(!manager.isAttached());
        manager.attach();
        // A second attach must be harmless and leave the manager attached.
        manager.attach();
        QVERIFY(manager.isAttached());
        // Compares addresses: instance hands out one shared object, separate from the local
        // manager above.
        QVERIFY(&AppLifecycleManager::instance() == &AppLifecycleManager::instance());
    }
};

QTEST_MAIN(TestAppLifecycleManager)
#include "tst_app_lifecycle_manager.moc"
