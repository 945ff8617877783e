/*
 * Exercises the system-facing services one by one, with real implementations next to their fakes.
 * Coroutine results are collected with QCoro::waitFor, and expected failures first pass through
 * failureOf, which turns them into comparable strings. Timeout tests replace the clock with a
 * virtual one and move it by hand, so they don't wait in real time. Each test builds its own
 * service objects, but the clipboard and the application event filter belong to the whole process.
 */
#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "platform/system/app_lifecycle.h"
#include "platform/system/desktop_services.h"
#include "platform/system/host_lookup.h"
#include "platform/system/secure_random.h"
#include "platform/system/window_channel.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <set>

using namespace std::chrono_literals;

namespace {

// Awaits the task and names its failure; an empty string means success, and the value is
// discarded. Exceptions of other types pass through to the caller, so an unexpected failure isn't
// mistaken for an expected one.
template <typename T>
QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const OperationTimeoutError &) {
        co_return QStringLiteral("timeout");
    } catch (const HostLookupException &) {
        co_return QStringLiteral("lookup");
    } catch (const WindowChannelError &e) {
        co_return QStringLiteral("channel: ") + e.message();
    }
    co_return QString();
}

} // namespace

// Drops the resolver's answers (they reach the asking thread as queued calls) while it exists.
class ServicesAnswerHold : public QObject {
public:
    // A filter on the application object sees events for the main thread's objects before their
    // receivers do, so the resolver's internal objects needn't be reachable from here.
    ServicesAnswerHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~ServicesAnswerHold() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        const char *name = receiver->metaObject()->className();
        // Returning true consumes the event, so the queued slot doesn't run. Other queued calls go
        // through, which keeps the rest of the event loop working.
        return qstrcmp(name, "QHostInfoResult") == 0 || qstrcmp(name, "HostLookupAnswer") == 0;
    }
};

class TstSystemServices : public QObject {
    Q_OBJECT

private slots:
    void lifecycleStates_data()
    {
        // The state travels as an int and is cast back to Qt::ApplicationState in lifecycleStates.
        QTest::addColumn<int>("qtState");
        QTest::addColumn<QString>("name");
        QTest::newRow("active") << int(Qt::ApplicationActive) << "resumed";
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << "inactive";
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << "hidden";
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << "paused";
    }

    void lifecycleStates()
    {
        QFETCH(int, qtState);
        QFETCH(QString, name);
        QCOMPARE(appLifecycleStateName(appLifecycleStateFromQt(Qt::ApplicationState(qtState))), name);
    }

    void lifecycleNotifierAnnouncesChangesOnce()
    {
        AppLifecycleNotifier notifier;
        QSignalSpy spy(&notifier, &AppLifecycleNotifier::stateChanged);
        notifier.notify(AppLifecycleState::resumed); // already resumed
        notifier.notify(AppLifecycleState::paused);
        notifier.notify(AppLifecycleState::paused);
        notifier.notify(AppLifecycleState::detached);
        // Four calls give two signals: the first repeats the starting state and the third repeats
        // paused. Only the changes to paused and then detached are announced.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<AppLifecycleState>(), AppLifecycleState::detached);
        // No row of lifecycleStates_data leads to detached, so its name is checked here.
        QCOMPARE(appLifecycleStateName(AppLifecycleState::detached), QStringLiteral("detached"));
    }

    void hostLookupAnswers()
    {
        SystemHostLookup lookup;
        const QList<QHostAddress> addresses = QCoro::waitFor(lookup.lookup(QStringLiteral("127.0.0.1"), 2s));
        QCOMPARE(addresses, QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    }

    // The answer is delivered through the event loop; time running out first wins, and the late
    // answer is dropped.
    void hostLookupTimesOut()
    {
        // Declared before the override so that it outlives it, and both come before the lookup so
        // that its time limit is measured on virtual time.
        VirtualClock clock;
        ClockOverride use(clock);
        SystemHostLookup lookup;
        // The resolver answers "localhost" within microseconds: its answer is dropped, as if it
        // came after the time was up.
        ServicesAnswerHold hold;
        auto task = failureOf(lookup.lookup(QStringLiteral("localhost"), 2s));
        // Shows that the lookup is really suspended; a task already finished would make the
        // timeout check meaningless.
        QVERIFY(!task.isReady());
        clock.advance(2s);
        // Checked before the event loop runs again: advancing the clock by the full limit must
        // itself complete the task.
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task), QStringLiteral("timeout"));
    }

    void fakeHostLookup()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        FakeHostLookup lookup;
        lookup.setAnswer(QStringLiteral("probe.example"), {QHostAddress(QStringLiteral("192.0.2.1"))});
        QCOMPARE(QCoro::waitFor(lookup.lookup(QStringLiteral("probe.example"), 2s)).size(), 1);
        // A name without a set answer fails as a lookup error, not as an empty list.
        QCOMPARE(QCoro::waitFor(failureOf(lookup.lookup(QStringLiteral("other.example"), 2s))),
                 QStringLiteral("lookup"));
        // The answer would come after 3 s but the limit is 2 s, so advancing by 2 s ends the
        // lookup one second before its answer is due.
        lookup.setLatency(3s);
        auto late = failureOf(lookup.lookup(QStringLiteral("probe.example"), 2s));
        clock.advance(2s);
        QCOMPARE(QCoro::waitFor(late), QStringLiteral("timeout"));
    }

    void secureRandom()
    {
        SodiumSecureRandom random;
        QCOMPARE(random.bytes(16).size(), 16);
        std::set<QByteArray> draws;
        for (int i = 0; i < 50; ++i) {
            draws.insert(random.bytes(16));
        }
        // Fifty draws of 128 random bits make 1225 pairs, so a chance repeat is negligible and a
        // duplicate means a broken generator.
        QCOMPARE(draws.size(), size_t(50));
        std::set<quint32> seen;
        for (int i = 0; i < 2000; ++i) {
            const quint32 v = random.uniform(10);
            QVERIFY(v < 10);
            seen.insert(v);
        }
        // With 2000 even draws from ten values, the chance of missing a given one is 0.9^2000,
        // below 10^-91, so this doesn't fail by bad luck.
        QCOMPARE(seen.size(), size_t(10));
        // The limit is exclusive, which leaves 0 as the only possible result.
        QCOMPARE(random.uniform(1), 0u);

        // The fake repeats its byte pattern to the requested length, and its numbers are brought
        // below the limit: 7 with limit 5 gives 2, while 3 stays 3.
        FakeSecureRandom fake(QByteArray("ab"), {7, 3});
        QCOMPARE(fake.bytes(5), QByteArray("ababa"));
        QCOMPARE(fake.uniform(5), 2u);
        QCOMPARE(fake.uniform(5), 3u);
    }

    void windowChannel()
    {
        WindowChannel channel;
        // No handler: ignored.
        QCOMPARE(QCoro::waitFor(channel.invoke(QStringLiteral("setFullscreen"), true)), std::nullopt);

        QWindow window;
        window.resize(200, 100);
        window.show();
        channel.installDesktopHandlers([&window] { return &window; });
        QCOMPARE(QCoro::waitFor(channel.invoke(QStringLiteral("setFullscreen"), true)), std::optional<QVariant>(true));
        QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
        QCoro::waitFor(channel.invoke(QStringLiteral("setFullscreen"), false));
        QVERIFY(!window.windowStates().testFlag(Qt::WindowFullScreen));
        // An argument of the wrong type is reported as a channel error rather than converted to a
        // boolean.
        QCOMPARE(QCoro::waitFor(failureOf(channel.invoke(QStringLiteral("setFullscreen"), QStringLiteral("yes")))),
                 QStringLiteral("channel: setFullscreen takes one boolean"));

        // Replaces the desktop handler installed above under the same name.
        channel.setHandler(QStringLiteral("setFullscreen"), [](QVariant) -> QCoro::Task<QVariant> {
            throw std::runtime_error("host failed");
            // Never reached, but it makes the lambda a coroutine: the exception is then stored in
            // the returned task and rethrown when that is awaited, instead of leaving the call
            // directly.
            co_return QVariant();
        });
        // failureOf doesn't catch std::runtime_error, so this prefix proves that the channel
        // wrapped the handler's exception and kept its message.
        QCOMPARE(QCoro::waitFor(failureOf(channel.invoke(QStringLiteral("setFullscreen"), true))),
                 QStringLiteral("channel: host failed"));
    }

    void clipboardText()
    {
        SystemClipboardService clipboard;
        QGuiApplication::clipboard()->setText(QStringLiteral("line 1\nline 2"));
        QCOMPARE(QCoro::waitFor(clipboard.readText()), std::optional<QString>(QStringLiteral("line 1\nline 2")));

        FakeClipboardService fake;
        QCOMPARE(QCoro::waitFor(fake.readText()), std::nullopt);
    }

    void localesAndModifiers()
    {
        SystemLocaleService locales;
        // The list depends on the machine, so only its not being empty can be checked.
        QVERIFY(!locales.preferredLocales().isEmpty());

        FakeModifierKeyState keys;
        keys.setModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(keys.isControlPressed());
        QVERIFY(!keys.isMetaPressed());
        SystemModifierKeyState system;
        // Expects that no modifier key is held down while the test runs.
        QCOMPARE(system.modifiers(), Qt::KeyboardModifiers());
    }
};

// QWindow and the clipboard need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TstSystemServices)
#include "tst_system_services.moc"
