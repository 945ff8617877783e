/*
 * Checks that a controller's loading, hasError and errorMessage properties follow its state,
 * reading them by name through a plain QObject. Each row picks a failure in a file-wide variable,
 * builds the controller in a fresh container and moves a virtual clock over the delay of the load.
 * An invalidation then starts a second load, which succeeds, to show that an old message goes
 * away.
 */
#include "core/errors/app_exception.h"
#include "platform/async/clock.h"
#include "presentation/controllers/async_controller.h"

#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

enum class Failure { None, Timeout, Other };
Failure g_failure = Failure::None;

// Loads a title after 100 ms, or fails the way the row asks.
class TitleController : public AsyncController<QString> {
    Q_OBJECT
protected:
    QCoro::Task<QString> build(Ref) override
    {
        co_await Clock::instance().delay(100ms);
        // The choice is read only after the delay, so a test can still change it until the clock
        // has moved 100 ms.
        if (g_failure == Failure::Timeout)
            throw TimeoutException();
        if (g_failure == Failure::Other)
            throw std::runtime_error("socket closed");
        co_return QStringLiteral("Title");
    }
};

const AsyncNotifierProvider<TitleController> titleControllerProvider;

} // namespace

// The macro has to stand outside any namespace, and QTest::addColumn needs the type registered.
Q_DECLARE_METATYPE(Failure)

class TestAsyncController : public QObject {
    Q_OBJECT
private slots:
    void errorMessageFollowsTheState_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("data") << Failure::None << QString();
        QTest::newRow("app exception") << Failure::Timeout << TimeoutException().message();
        // The exception's own text, "socket closed", must not show; the generic message takes its
        // place.
        QTest::newRow("other exception") << Failure::Other << QString::fromUtf8(genericErrorMessage);
    }

    void errorMessageFollowsTheState()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, message);
        VirtualClock clock;
        ClockOverride useClock(clock);
        g_failure = failure;
        ProviderContainer container;
        QObject *controller = container.notifier(titleControllerProvider);
        QVERIFY(controller->property("loading").toBool());
        QCOMPARE(controller->property("errorMessage").toString(), QString());
        clock.advance(100ms);
        QVERIFY(!controller->property("loading").toBool());
        QCOMPARE(controller->property("hasError").toBool(), failure != Failure::None);
        QCOMPARE(controller->property("errorMessage").toString(), message);

        // Loading again clears the message; success keeps it cleared.
        g_failure = Failure::None;
        container.invalidate(titleControllerProvider);
        // Starts the rebuild without moving time, so the new 100 ms wait is still open and loading
        // can be seen.
        clock.runPending();
        QVERIFY(controller->property("loading").toBool());
        QCOMPARE(controller->property("errorMessage").toString(), QString());
        clock.advance(100ms);
        QCOMPARE(container.read(titleControllerProvider).valueOr(QString()), QStringLiteral("Title"));
        QCOMPARE(controller->property("errorMessage").toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestAsyncController)
#include "tst_async_controller.moc"
