/*
 * Checks what startDetached does with the outcome of a task nobody awaits: ordinary errors become
 * one masked log line with the given tag and action, while a value or a disposed provider logs
 * nothing. The task fails only after a virtual delay, so the error arises long after the call has
 * returned.
 */
#include "platform/async/clock.h"
#include "platform/async/start_detached.h"
#include "platform/state/provider_element.h"

#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture locals.
QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext &, const QString &message) { g_lines << message; }

enum class DetachedOutcome { Value, StdError, Disposed, Unknown };

QCoro::Task<int> work(std::chrono::milliseconds wait, DetachedOutcome outcome)
{
    co_await Clock::instance().delay(wait);
    switch (outcome) {
    case DetachedOutcome::Value: break;
    case DetachedOutcome::StdError:
        throw std::runtime_error("GET http://host/player_api.php?username=anna&password=secret failed");
    case DetachedOutcome::Disposed: throw ProviderDisposedException();
    // An int is not a std::exception, so only a catch-all handler can stop it.
    case DetachedOutcome::Unknown: throw 42;
    }
    co_return 7;
}

} // namespace

Q_DECLARE_METATYPE(DetachedOutcome)

class TestStartDetached : public QObject {
    Q_OBJECT
private slots:
    void logsWhatTheTaskThrows_data()
    {
        QTest::addColumn<DetachedOutcome>("outcome");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("value") << DetachedOutcome::Value << QStringList();
        QTest::newRow("exception, masked")
            << DetachedOutcome::StdError
            << QStringList{"[Probe] reload failed: GET http://host/player_api.php?username=***&password=*** failed"};
        QTest::newRow("container gone") << DetachedOutcome::Disposed << QStringList();
        QTest::newRow("not an exception")
            << DetachedOutcome::Unknown << QStringList{"[Probe] reload failed: unknown exception"};
    }

    void logsWhatTheTaskThrows()
    {
        QFETCH(DetachedOutcome, outcome);
        QFETCH(QStringList, expected);
        VirtualClock clock;
        ClockOverride useClock(clock);
        // The list survives from row to row, so it is emptied first.
        g_lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        // The override must already be in place, since work() asks for the current clock as soon
        // as it is called.
        startDetached(work(1s, outcome), u"Probe", u"reload");
        clock.advance(999ms);
        const QStringList early = g_lines;
        clock.advance(1ms);
        // Restored before the comparisons: a failing QCOMPARE returns from the function and would
        // otherwise leave the capture installed.
        qInstallMessageHandler(previous);
        QCOMPARE(early, QStringList());
        QCOMPARE(g_lines, expected);
    }
};

QTEST_GUILESS_MAIN(TestStartDetached)
#include "tst_start_detached.moc"
