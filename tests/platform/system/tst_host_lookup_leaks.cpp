// Runs with leak checking in the sanitizer build (tests named *_leaks): a timed-out host lookup
// must leave nothing behind once it has ended.

#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"
#include "platform/system/host_lookup.h"

#include <QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> outcomeOf(QCoro::Task<QList<QHostAddress>> task)
{
    try {
        const QList<QHostAddress> addresses = co_await std::move(task);
        co_return addresses.isEmpty() ? QStringLiteral("none") : QStringLiteral("answered");
    } catch (const OperationTimeoutError &) {
        co_return QStringLiteral("timeout");
    } catch (const HostLookupException &) {
        co_return QStringLiteral("lookup");
    }
}

// Drops the resolver's answers (queued calls to the asking thread) while it exists, so that
// time runs out first whatever the resolver's speed.
class HostAnswerHold : public QObject {
public:
    HostAnswerHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~HostAnswerHold() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        const char *name = receiver->metaObject()->className();
        return qstrcmp(name, "QHostInfoResult") == 0 || qstrcmp(name, "HostLookupAnswer") == 0;
    }
};

} // namespace

class TestHostLookupLeaks : public QObject {
    Q_OBJECT

private slots:
    void timedOutLookupsLeaveNothing()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        SystemHostLookup lookup;
        {
            HostAnswerHold hold;
            for (int i = 0; i < 20; ++i) {
                auto task = outcomeOf(lookup.lookup(QStringLiteral("localhost"), 2s));
                QVERIFY(!task.isReady());
                clock.advance(2s);
                QCOMPARE(QCoro::waitFor(task), QStringLiteral("timeout"));
            }
        }
        QCOMPARE(QCoro::waitFor(outcomeOf(lookup.lookup(QStringLiteral("127.0.0.1"), 2s))), QStringLiteral("answered"));
    }
};

QTEST_GUILESS_MAIN(TestHostLookupLeaks)
#include "tst_host_lookup_leaks.moc"
