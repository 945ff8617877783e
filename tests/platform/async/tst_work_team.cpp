#include "platform/async/work_team.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

class TestWorkTeam : public QObject {
    Q_OBJECT

private slots:
    void everyIndexRunsOnceInEveryLoop_data();
    void everyIndexRunsOnceInEveryLoop();
    void lowestThrowingIndexIsRethrownAfterTheOthersEnd_data();
    void lowestThrowingIndexIsRethrownAfterTheOthersEnd();
    void loopsAfterTheHelpersSleptStillRunOnThem();
    void busyPoolLeavesTheWorkToTheCaller();
    void teamThatNeverLoopsEndsItsHelpers();
    void helpersSleepBetweenLoops();
};

void TestWorkTeam::everyIndexRunsOnceInEveryLoop_data()
{
    QTest::addColumn<int>("helpers");
    QTest::addColumn<int>("count");
    QTest::newRow("no helpers") << 0 << 100;
    QTest::newRow("one index") << 4 << 1;
    QTest::newRow("fewer indices than threads") << 6 << 3;
    QTest::newRow("many indices") << 6 << 5000;
}

// Loops of varied lengths back to back, as a parse runs them: each index exactly once, and the
// loop's writes all seen by the caller when forEach returns.
void TestWorkTeam::everyIndexRunsOnceInEveryLoop()
{
    QFETCH(int, helpers);
    QFETCH(int, count);
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    WorkTeam team(pool, helpers);
    for (int loop = 0; loop < 200; ++loop) {
        const int n = loop % 3 == 0 ? count : (count + loop) % 7;
        std::vector<int> runs(static_cast<size_t>(n), 0);
        team.forEach(n, [&runs](int i) { ++runs[size_t(i)]; });
        for (int i = 0; i < n; ++i)
            QCOMPARE(runs[size_t(i)], 1);
    }
}

void TestWorkTeam::lowestThrowingIndexIsRethrownAfterTheOthersEnd_data()
{
    QTest::addColumn<int>("helpers");
    QTest::newRow("no helpers") << 0;
    QTest::newRow("four helpers") << 4;
}

void TestWorkTeam::lowestThrowingIndexIsRethrownAfterTheOthersEnd()
{
    QFETCH(int, helpers);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    WorkTeam team(pool, helpers);
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ended{0};
        bool caught = false;
        try {
            team.forEach(64, [&ended](int i) {
                if (i == 40 || i == 7 || i == 63)
                    throw std::runtime_error(std::to_string(i));
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                ended.fetch_add(1);
            });
        } catch (const std::runtime_error &error) {
            caught = true;
            QCOMPARE(QByteArray(error.what()), QByteArray("7"));
        }
        QVERIFY(caught);
        QCOMPARE(ended.load(), 61);
    }
    // The team goes on after a loop that threw.
    std::atomic<int> sum{0};
    team.forEach(10, [&sum](int i) { sum.fetch_add(i); });
    QCOMPARE(sum.load(), 45);
}

// Helpers sleep after a pause between loops; the next loop wakes them and they take part again.
void TestWorkTeam::loopsAfterTheHelpersSleptStillRunOnThem()
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    WorkTeam team(pool, 3);
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::mutex mutex;
        std::set<std::thread::id> threads;
        team.forEach(400, [&](int) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        QVERIFY2(threads.size() >= 2, "the helpers took no part after sleeping");
    }
}

void TestWorkTeam::busyPoolLeavesTheWorkToTheCaller()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<bool> release{false};
    // Told through an atomic of its own, not only through the pool's wait, so that the thread
    // sanitizer sees the task end before this frame is left.
    std::atomic<bool> ended{false};
    QVERIFY(pool.tryStart(std::function<void()>([&release, &ended] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended.store(true);
    })));
    {
        WorkTeam team(pool, 4);
        std::set<std::thread::id> threads;
        team.forEach(50, [&threads](int) { threads.insert(std::this_thread::get_id()); });
        QCOMPARE(threads.size(), size_t(1));
        QVERIFY(threads.count(std::this_thread::get_id()) == 1);
    }
    release.store(true);
    pool.waitForDone();
    QVERIFY(ended.load());
}

void TestWorkTeam::teamThatNeverLoopsEndsItsHelpers()
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    {
        WorkTeam unused(pool, 4);
    }
    {
        // Started by a loop, then ended while the helpers still wait awake for the next.
        WorkTeam team(pool, 4);
        team.forEach(8, [](int) {});
    }
    QVERIFY(pool.waitForDone(5000));
    QCOMPARE(pool.activeThreadCount(), 0);
}

namespace {

std::chrono::nanoseconds processCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

// Between loops the helpers sleep: short loops with pauses between them (a parse's steps, the
// UI thread's frames) leave the cores to others. Helpers kept awake would burn a few
// milliseconds each after every loop.
void TestWorkTeam::helpersSleepBetweenLoops()
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    WorkTeam team(pool, 4);
    std::atomic<int> sum{0};
    team.forEach(64, [&sum](int i) { sum.fetch_add(i); });
    // The least of three tries: a machine busy reclaiming memory can charge a try with page
    // faults, while helpers that stay awake burn time in every try.
    std::chrono::milliseconds used = std::chrono::milliseconds::max();
    int attempts = 0;
    for (; attempts < 3 && used >= std::chrono::milliseconds(30); ++attempts) {
        const auto before = processCpuTime();
        for (int loop = 0; loop < 20; ++loop) {
            team.forEach(8, [&sum](int i) { sum.fetch_add(i); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        used = std::min(used, std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - before));
    }
    QCOMPARE(sum.load(), 2016 + attempts * 20 * 28);
    QVERIFY2(used < std::chrono::milliseconds(30),
             qPrintable(QStringLiteral("%1 ms of processor time over 20 pauses").arg(used.count())));
}

QTEST_GUILESS_MAIN(TestWorkTeam)
#include "tst_work_team.moc"
