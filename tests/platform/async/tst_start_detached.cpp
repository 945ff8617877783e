#include "platform/async/clock.h"
#include "platform/async/start_detached.h"
#include "platform/state/provider_element.h"

#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext &, const QString &message) { g_lines << message; }

enum class Outcome { Value, StdError, Disposed, Unknown };

QCoro::Task<int> work(std::chrono::milliseconds wait, Outcome outcome)
{
    co_await Clock::instance().delay(wait);
    switch (outcome) {
    case Outcome::Value: break;
    case Outcome::StdError:
        throw std::runtime_error("GET http://host/player_api.php?username=anna&password=secret failed");
    case Outcome::Disposed: throw ProviderDisposedException();
    case Outcome::Unknown: throw 42;
    }
    co_return 7;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestStartDetached : public QObject {
    Q_OBJECT
private slots:
    void logsWhatTheTaskThrows_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("value") << Outcome::Value << QStringList();
        QTest::newRow("exception, masked")
            << Outcome::StdError
            << QStringList{"[Probe] reload failed: GET http://host/player_api.php?username=***&password=*** failed"};
        QTest::newRow("container gone") << Outcome::Disposed << QStringList();
        QTest::newRow("not an exception")
            << Outcome::Unknown << QStringList{"[Probe] reload failed: unknown exception"};
    }

    void logsWhatTheTaskThrows()
    {
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, expected);
        VirtualClock clock;
        ClockOverride useClock(clock);
        g_lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        startDetached(work(1s, outcome), u"Probe", u"reload");
        clock.advance(999ms);
        const QStringList early = g_lines;
        clock.advance(1ms);
        qInstallMessageHandler(previous);
        QCOMPARE(early, QStringList());
        QCOMPARE(g_lines, expected);
    }
};

QTEST_GUILESS_MAIN(TestStartDetached)
#include "tst_start_detached.moc"
