/*
 * Tests an in-memory secure store that can be told to fail chosen operations and to finish late.
 * The failure test makes the same four calls for each data row and notes the outcomes as a pattern
 * of dots and F. The latency test puts a virtual clock in place and moves it by hand, so the 5 s
 * pass without real waiting.
 */
#include "platform/async/clock.h"
#include "platform/store/memory_secure_storage.h"

#include <QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

template <typename T>
QCoro::Task<QString> memoryFailureOf(QCoro::Task<T> task)
{
    // Failure is told from success by the text alone, so an injected failure needs a message that
    // is not empty, such as "boom".
    try {
        co_await std::move(task);
    } catch (const SecureStorageException &e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

class TstMemorySecureStorage : public QObject {
    Q_OBJECT

private slots:
    void injectedFailures_data()
    {
        QTest::addColumn<int>("operations");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // read, write, remove on "a", then read on "b"
        using Op = MemorySecureStorage::Operation;
        QTest::newRow("reads of a") << int(Op::Read) << "a"
                                    << "F...";
        QTest::newRow("writes of every key") << int(Op::Write) << ""
                                             << ".F..";
        QTest::newRow("removes of a") << int(Op::Remove) << "a"
                                      << "..F.";
        // The three operations are joined into one mask, but only the last of the four calls uses
        // b, so there is a single F at the end.
        QTest::newRow("everything on b") << int(Op::Read | Op::Write | Op::Remove) << "b"
                                         << "...F";
    }

    void injectedFailures()
    {
        QFETCH(int, operations);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        MemorySecureStorage store(QMap<QString, QString>{{"a", "1"}, {"b", "2"}});
        store.failOn(MemorySecureStorage::Operations(operations), key, QStringLiteral("boom"));
        QString got;
        // The order of the calls fixes the places in the pattern: the first is the read of a, the
        // last the read of b.
        got += QCoro::waitFor(memoryFailureOf(store.read("a"))).isEmpty() ? '.' : 'F';
        got += QCoro::waitFor(memoryFailureOf(store.write("a", "x"))).isEmpty() ? '.' : 'F';
        got += QCoro::waitFor(memoryFailureOf(store.remove("a"))).isEmpty() ? '.' : 'F';
        got += QCoro::waitFor(memoryFailureOf(store.read("b"))).isEmpty() ? '.' : 'F';
        QCOMPARE(got, expected);
        store.clearFailures();
        QCOMPARE(QCoro::waitFor(memoryFailureOf(store.read("b"))), QString());
    }

    // With latency, operations complete only when virtual time passes.
    void lateCompletion()
    {
        VirtualClock clock;
        ClockOverride use(clock);
        MemorySecureStorage store;
        store.setLatency(5s);
        auto first = store.write("k", "1");
        auto second = store.write("k", "2");
        auto read = store.read("k");
        QVERIFY(!first.isReady() && !second.isReady() && !read.isReady());
        // One millisecond short of the 5 s, so the next step of 1 ms is the one that completes the
        // operations.
        clock.advance(4999ms);
        QVERIFY(!first.isReady());
        clock.advance(1ms);
        // All three started at the same virtual time, so their delays run side by side and do not
        // add up to 15 s.
        QVERIFY(first.isReady() && second.isReady() && read.isReady());
        QCOMPARE(QCoro::waitFor(read), std::optional<QString>("2"));
        QCOMPARE(store.values().value("k"), QStringLiteral("2"));
        QCOMPARE(store.log(), (QStringList{"write:k", "write:k", "read:k"}));
    }
};

QTEST_GUILESS_MAIN(TstMemorySecureStorage)
#include "tst_memory_secure_storage.moc"
