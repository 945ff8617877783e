// The playback registry and the desktop fullscreen switch, over fake engines in virtual time.

#include "platform/async/clock.h"
#include "support/fake_video_engine.h"
#include "platform/system/window_channel.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/services/desktop_window_fullscreen.h"
#include "presentation/services/playback_registry.h"
#include "../playback/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// A Qt message handler is a plain function pointer without state of its own, so the captured lines
// have to go into a list at file scope.
QStringList g_registryLines;
// Keeps the text alone and drops type and context, so a test compares wording and not severity.
// Nothing is passed on to the previous handler.
void captureRegistryMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_registryLines.append(message);
}

// Captures for as long as it is in scope. Tests create it after their set-up, so that only lines
// logged by the call under test are compared.
struct RegistryCaptureLog {
    QtMessageHandler previous;
    RegistryCaptureLog()
        : previous(qInstallMessageHandler(captureRegistryMessages))
    {
        // The list outlives each capture, so lines left by an earlier test must go before this one
        // counts.
        g_registryLines.clear();
    }
    ~RegistryCaptureLog() { qInstallMessageHandler(previous); }
};

} // namespace

// Every test runs on a fresh virtual clock and fake platform. Time moves only through
// m_clock->advance(), so a hook with a delay stays suspended until the test moves the clock far
// enough.
class TestPlaybackRegistry : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture as a raw pointer, because cleanup() must delete it at a set point,
    // after the override that refers to it has ended.
    VirtualClock *m_clock = nullptr;
    std::unique_ptr<ClockOverride> m_useClock;
    FakeVideoPlatform *m_platform = nullptr;
    std::unique_ptr<VideoPlayerPlatformOverride> m_usePlatform;
    // Trace of the hooks: the name when a hook starts, the name with " done" when it ends
    // normally. A name without its " done" is a hook still waiting or one that failed.
    QStringList m_calls;

    // A handle in the given state: "new" (not initialised), "paused" or "playing".
    VideoPlayerControllerPtr handleIn(const QString &state)
    {
        // The state also becomes the URL path, so two handles in the same state share a URL but
        // remain separate objects.
        auto handle = VideoPlayerController::networkUrl(QUrl(QStringLiteral("http://tv.example/") + state), {},
                                                        VideoViewType::textureView);
        if (state != QLatin1String("new")) {
            probe(handle->initialize());
            if (state == QLatin1String("playing"))
                probe(handle->play());
        }
        return handle;
    }
    // The cast gives null for any other engine type, so this relies on the handle having been made
    // while the fake platform was in use.
    static FakeVideoEngine *engineOf(const VideoPlayerControllerPtr &handle)
    {
        return qobject_cast<FakeVideoEngine *>(handle->engine());
    }
    // Builds a hook that can fail in two ways. With throwsAtOnce the exception leaves the call
    // itself, before any task exists; with failsLater it is thrown inside the coroutine and
    // travels through the task. Neither kind records " done".
    PlaybackRegistry::LifecycleHook hook(const QString &name, std::chrono::milliseconds delay = 0ms,
                                         bool throwsAtOnce = false, bool failsLater = false)
    {
        return [this, name, delay, throwsAtOnce, failsLater]() -> QCoro::Task<> {
            if (throwsAtOnce)
                throw std::runtime_error("hook failed at once");
            // The coroutine takes its values as parameters, which are copied into its frame.
            // Captures would live in this temporary lambda, which is gone once the return
            // statement ends, while the coroutine may still be waiting.
            return [](TestPlaybackRegistry *self, QString n, std::chrono::milliseconds d, bool fails) -> QCoro::Task<> {
                self->m_calls.append(n);
                // Without a delay the clock is not involved, and the hook finishes without any
                // advance().
                if (d > 0ms)
                    co_await Clock::instance().delay(d);
                if (fails)
                    throw std::runtime_error("hook failed later");
                self->m_calls.append(n + QStringLiteral(" done"));
            }(this, name, delay, failsLater);
        };
    }

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        m_platform = new FakeVideoPlatform();
        m_usePlatform = std::make_unique<VideoPlayerPlatformOverride>(*m_platform);
        m_calls.clear();
    }

    void cleanup()
    {
        // Both overrides end first, since they were built on the objects deleted below.
        m_usePlatform.reset();
        m_useClock.reset();
        // Nothing else here delivers pending deleteLater() calls. Sending them now destroys those
        // objects while the fake platform and the clock still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_platform;
        delete m_clock;
    }

    void stopWithNothingRegistered()
    {
        PlaybackRegistry registry;
        RegistryCaptureLog log;
        // The clock is never advanced, so an empty registry has to finish without waiting. It
        // still logs its line, with both counts at zero.
        QVERIFY(probe(registry.pauseAndStopAllPlayback(QStringLiteral("appLifecycle:paused")))->succeeded());
        QCOMPARE(g_registryLines,
                 QStringList{QStringLiteral("[PlaybackManager] stopAll source=appLifecycle:paused hooks=0 video=0")});
    }

    // Timeline: a runs from 0 to 300 ms, b throws at once, c starts at 300 ms and fails at 400 ms,
    // and only then are the handles paused. No failure may keep a later hook or handle from its
    // turn.
    void stopRunsEveryHookInTurnThenPausesWhatPlays()
    {
        PlaybackRegistry registry;
        // Declared after the registry, so the owners are destroyed first, while the registry is
        // still there.
        QObject a, b, c;
        registry.registerLifecycleHooks(&a, hook(QStringLiteral("a"), 300ms), hook(QStringLiteral("fa")));
        registry.registerLifecycleHooks(&b, hook(QStringLiteral("b"), 0ms, true),
                                        hook(QStringLiteral("fb"), 0ms, true));
        registry.registerLifecycleHooks(&c, hook(QStringLiteral("c"), 100ms, false, true),
                                        hook(QStringLiteral("fc"), 50ms, false, true));
        auto fresh = handleIn(QStringLiteral("new"));
        auto paused = handleIn(QStringLiteral("paused"));
        auto failing = handleIn(QStringLiteral("playing"));
        auto playing = handleIn(QStringLiteral("playing"));
        // Set only after the handle is playing. The engine still counts the attempt, which is how
        // the test sees that pausing was tried.
        engineOf(failing)->behaviour().pauseFails = true;
        for (const auto &h : {fresh, paused, failing, playing})
            registry.registerVideoPlayerController(h);
        // A baseline, because reaching the paused state may already have involved pause calls; the
        // stop must add none.
        const int pausesBefore = engineOf(paused)->pauseCalls();

        RegistryCaptureLog log;
        auto stop = probe(registry.pauseAndStopAllPlayback(QStringLiteral("homeScreen:exitApp")));
        // Only the first line is compared, as failures may log more. The counts cover everything
        // registered, including handles that are not playing.
        QCOMPARE(g_registryLines.value(0),
                 QStringLiteral("[PlaybackManager] stopAll source=homeScreen:exitApp hooks=3 video=4"));
        m_clock->advance(299ms);
        QCOMPARE(m_calls, QStringList{QStringLiteral("a")});
        // The 300th millisecond completes a. In the same step b fails without leaving a trace and
        // c starts its own 100 ms wait.
        m_clock->advance(1ms);
        QCOMPARE(m_calls, (QStringList{QStringLiteral("a"), QStringLiteral("a done"), QStringLiteral("c")}));
        QVERIFY(!stop->done);
        QCOMPARE(engineOf(playing)->pauseCalls(), 0); // handles wait for every hook
        m_clock->advance(100ms);
        // The stop succeeds as a whole despite two failed hooks and one failed pause.
        QVERIFY(stop->succeeded());
        QCOMPARE(engineOf(fresh)->pauseCalls(), 0);
        QCOMPARE(engineOf(paused)->pauseCalls(), pausesBefore);
        QCOMPARE(engineOf(failing)->pauseCalls(), 1);
        QCOMPARE(engineOf(playing)->pauseCalls(), 1);
        QVERIFY(!playing->value().isPlaying);

        m_calls.clear();
        g_registryLines.clear();
        auto resume = probe(registry.notifyForegroundResumed(QStringLiteral("appLifecycle:resumed")));
        // Only fc waits in this round, for 50 ms, so this one advance completes it.
        m_clock->advance(50ms);
        QVERIFY(resume->succeeded());
        QCOMPARE(g_registryLines.value(0),
                 QStringLiteral("[PlaybackManager] foreground source=appLifecycle:resumed hooks=3"));
        // fb threw before recording anything, and fc failed after its delay, so it has no " done".
        QCOMPARE(m_calls, (QStringList{QStringLiteral("fa"), QStringLiteral("fa done"), QStringLiteral("fc")}));
        QVERIFY(!playing->value().isPlaying); // resuming is the owners' business
    }

    // A round runs the hooks that were registered when it began: b still runs although a has just
    // removed it, and d has to wait for the second round.
    void hooksChangingTheRegistryTakeEffectNextTime()
    {
        PlaybackRegistry registry;
        QObject a, b, d;
        registry.registerLifecycleHooks(&a,
                                        [&]() -> QCoro::Task<> {
                                            m_calls.append(QStringLiteral("a"));
                                            registry.unregisterLifecycleHooks(&b);
                                            registry.registerLifecycleHooks(&d, hook(QStringLiteral("d")), {});
                                            // This lambda is no coroutine itself: it changes the
                                            // registry first and then hands back the task of a2,
                                            // so both changes are made while the round is under
                                            // way.
                                            return hook(QStringLiteral("a2"))();
                                        },
                                        {});
        registry.registerLifecycleHooks(&b, hook(QStringLiteral("b")), {});
        QVERIFY(probe(registry.pauseAndStopAllPlayback(QStringLiteral("x")))->succeeded());
        QCOMPARE(m_calls, (QStringList{QStringLiteral("a"), QStringLiteral("a2"), QStringLiteral("a2 done"),
                                       QStringLiteral("b"), QStringLiteral("b done")}));
        m_calls.clear();
        QVERIFY(probe(registry.pauseAndStopAllPlayback(QStringLiteral("x")))->succeeded());
        // Hook a repeats its changes in this round, removing an absent b and registering d again,
        // so only presence is checked.
        QVERIFY(m_calls.contains(QStringLiteral("d")));
        QVERIFY(!m_calls.contains(QStringLiteral("b")));
    }

    void anOwnerRegisteringAgainKeepsItsPlace()
    {
        PlaybackRegistry registry;
        QObject a, b;
        registry.registerLifecycleHooks(&a, hook(QStringLiteral("a1")), {});
        registry.registerLifecycleHooks(&b, hook(QStringLiteral("b")), {});
        // The second registration replaces a1 by a2 in the first position, so the count stays at 2
        // and a2 still runs before b.
        registry.registerLifecycleHooks(&a, hook(QStringLiteral("a2")), {});
        QCOMPARE(registry.lifecycleHookCount(), 2);
        probe(registry.pauseAndStopAllPlayback(QStringLiteral("x")));
        QCOMPARE(m_calls, (QStringList{QStringLiteral("a2"), QStringLiteral("a2 done"), QStringLiteral("b"),
                                       QStringLiteral("b done")}));
        registry.unregisterLifecycleHooks(&a);
        QCOMPARE(registry.lifecycleHookCount(), 1);
        {
            // Destroying the owner is enough to remove its hooks: the count goes from 2 back to 1
            // without an unregister call.
            QObject shortLived;
            registry.registerLifecycleHooks(&shortLived, hook(QStringLiteral("s")), {});
            QCOMPARE(registry.lifecycleHookCount(), 2);
        }
        QCOMPARE(registry.lifecycleHookCount(), 1);
    }

    void theActiveSet()
    {
        PlaybackRegistry registry;
        auto one = handleIn(QStringLiteral("playing"));
        auto two = handleIn(QStringLiteral("playing"));
        registry.registerVideoPlayerController(one);
        registry.registerVideoPlayerController(one);
        QCOMPARE(registry.activeVideoPlayers().size(), 1);

        // Replacing a handle by itself must leave it registered; adding it and then removing the
        // old one would lose it.
        registry.replaceActiveVideoPlayerController(one, one.get());
        QVERIFY(registry.isRegistered(one.get()));
        registry.replaceActiveVideoPlayerController(two, one.get());
        QCOMPARE(registry.activeVideoPlayers(), QList<VideoPlayerControllerPtr>{two});
        // A null replacement only removes the old handle.
        registry.replaceActiveVideoPlayerController(nullptr, two.get());
        QVERIFY(registry.activeVideoPlayers().isEmpty());

        // Never holds a disposed handle.
        registry.registerVideoPlayerController(one);
        probe(one->dispose());
        QVERIFY(!registry.isRegistered(one.get()));
        registry.registerVideoPlayerController(one);
        QVERIFY(!registry.isRegistered(one.get()));
        // This handle left the set earlier, so unregistering an absent handle has to be harmless.
        registry.unregisterVideoPlayerController(two.get());
    }

    // The calls column is how often the handler must run. A missing channel and a missing handler
    // both pass silently; only an error from the handler is logged.
    void fullscreenSwitch_data()
    {
        QTest::addColumn<QString>("host"); // "none", "missing", "answers", "fails"
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("calls");
        QTest::newRow("no channel") << QStringLiteral("none") << QStringList() << 0;
        QTest::newRow("no handler") << QStringLiteral("missing") << QStringList() << 0;
        QTest::newRow("handler answers") << QStringLiteral("answers") << QStringList() << 1;
        QTest::newRow("platform error") << QStringLiteral(
            "fails") << QStringList{QStringLiteral("[DesktopWindowFullscreen] setFullscreen failed: no window")}
                                        << 1;
    }

    void fullscreenSwitch()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, log);
        QFETCH(int, calls);
        WindowChannel channel;
        int handled = 0;
        QVariant argument;
        if (host == QLatin1String("answers") || host == QLatin1String("fails")) {
            const bool fails = host == QLatin1String("fails");
            // The flag is copied because it belongs to this block, which ends before the handler
            // is called. The counter and the argument are function locals and can be captured by
            // reference.
            channel.setHandler(QString::fromLatin1(WindowChannel::kSetFullscreen),
                               [&, fails](QVariant arg) -> QCoro::Task<QVariant> {
                                   ++handled;
                                   argument = arg;
                                   if (fails)
                                       throw WindowChannelError(QStringLiteral("no window"));
                                   co_return QVariant(true);
                               });
        }
        DesktopWindowFullscreen::setChannel(host == QLatin1String("none") ? nullptr : &channel);
        RegistryCaptureLog capture;
        auto done = probe(DesktopWindowFullscreen::setFullscreen(true));
        // Reset before the checks, since a failing check returns from the function and would leave
        // the static channel pointing at a destroyed local.
        DesktopWindowFullscreen::setChannel(nullptr);
        // This holds for the failing host too: the error ends up in the log and not in the task.
        QVERIFY(done->succeeded());
        QCOMPARE(handled, calls);
        // Without a handler call the argument is still an invalid QVariant, so there is nothing to
        // compare.
        if (calls)
            QCOMPARE(argument, QVariant(true));
        QCOMPARE(g_registryLines, log);
    }
};

// Sending posted events needs a QCoreApplication, but no test needs a GUI.
QTEST_GUILESS_MAIN(TestPlaybackRegistry)
#include "tst_playback_registry.moc"
