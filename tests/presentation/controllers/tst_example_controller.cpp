#include "example_controller.h"

#include "platform/async/clock.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

// What the example controller's .cpp would hold.
const StateProvider<QString> exampleNameProvider(QStringLiteral("anna"),
                                                 ProviderOptions(ProviderLifetime::KeepAlive,
                                                                 QStringLiteral("exampleNameProvider")));
const Provider<std::shared_ptr<ExampleGreeter>>
    exampleGreeterProvider([](Ref) { return std::make_shared<ExampleGreeter>(); },
                           ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("exampleGreeterProvider")));
const StateNotifierProvider<ExampleController> exampleControllerProvider(
    ProviderOptions(ProviderLifetime::AutoDispose, QStringLiteral("exampleControllerProvider")));

namespace {

class FailingGreeter : public ExampleGreeter {
public:
    QCoro::Task<QString> greet(QString) override
    {
        co_await Clock::instance().delay(10ms);
        throw std::runtime_error("http://user:secret@host/x failed");
    }
};

// How the old controller leaves: the container's rebuild runs before or after its deletion.
enum class Order { RebuildFirst, DeleteFirst };

void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const char *qmlProbe = R"(
import QtQml
import OrvaneExample
QtObject {
    property ExampleControllerHandle handle: ExampleControllerHandle {}
    property string name: handle.controller?.name ?? "<none>"
    property string greeting: handle.controller?.greeting ?? "<none>"
    property bool loading: handle.controller?.loading ?? false
    property bool ready: handle.ready
    property QtObject seen: handle.controller
    function greet() { handle.controller.requestGreeting() }
}
)";

} // namespace

Q_DECLARE_METATYPE(Order)

class TestExampleController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handleFollowsTheCurrentController_data();
    void handleFollowsTheCurrentController();
    void handleKeepsAnAutoDisposeControllerAlive();
    void lateResultsAreDropped_data();
    void lateResultsAreDropped();
    void failuresBecomeUserMessages_data();
    void failuresBecomeUserMessages();
    void handleOutlivesTheContainer();
    void qmlFollowsAReplacedController();

private:
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    std::unique_ptr<ProviderContainer> m_container;
};

void TestExampleController::initTestCase()
{
    qmlRegisterTypesAndRevisions<ExampleController, ExampleControllerHandle>("OrvaneExample", 1);
}

void TestExampleController::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_useClock = std::make_unique<ClockOverride>(*m_clock);
    m_container = std::make_unique<ProviderContainer>();
    ProviderContainer::setRoot(m_container.get());
}

void TestExampleController::cleanup()
{
    m_container.reset();
    deleteLaterNow();
    m_useClock.reset();
    m_clock.reset();
}

void TestExampleController::handleFollowsTheCurrentController_data()
{
    QTest::addColumn<bool>("changeDependency");
    QTest::addColumn<Order>("order");
    QTest::newRow("invalidate, rebuild first") << false << Order::RebuildFirst;
    QTest::newRow("invalidate, delete first") << false << Order::DeleteFirst;
    QTest::newRow("watched value changes, rebuild first") << true << Order::RebuildFirst;
    QTest::newRow("watched value changes, delete first") << true << Order::DeleteFirst;
}

void TestExampleController::handleFollowsTheCurrentController()
{
    QFETCH(bool, changeDependency);
    QFETCH(Order, order);
    ProviderContainer &c = *m_container;
    ExampleControllerHandle handle;
    QSignalSpy changed(&handle, &ControllerHandle::controllerChanged);
    QPointer<ExampleController> first = handle.controller();
    QVERIFY(first);
    QCOMPARE(first.data(), c.notifier(exampleControllerProvider));
    QVERIFY(handle.isReady());

    if (changeDependency)
        c.set(exampleNameProvider, QStringLiteral("bob"));
    else
        c.invalidate(exampleControllerProvider);
    // Detached, but alive until the event loop deletes it: the handle may still show it.
    QVERIFY(first);
    QVERIFY(!first->isMounted());
    if (order == Order::DeleteFirst) {
        deleteLaterNow();
        QVERIFY(!first);
        QCOMPARE(handle.controller(), nullptr);
        QVERIFY(!handle.isReady());
    }
    m_clock->runPending();
    deleteLaterNow();
    QVERIFY(!first);
    QVERIFY(handle.controller());
    QCOMPARE(handle.controller(), c.notifier(exampleControllerProvider));
    QCOMPARE(handle.controller()->name(), changeDependency ? QStringLiteral("bob") : QStringLiteral("anna"));
    QCOMPARE(changed.count(), order == Order::DeleteFirst ? 2 : 1);
}

void TestExampleController::handleKeepsAnAutoDisposeControllerAlive()
{
    ProviderContainer &c = *m_container;
    (void)c.notifier(exampleControllerProvider);
    m_clock->runPending();
    QVERIFY(!c.exists(exampleControllerProvider));

    auto handle = std::make_unique<ExampleControllerHandle>();
    m_clock->runPending();
    QVERIFY(c.exists(exampleControllerProvider));
    QPointer<ExampleController> shown = handle->controller();
    handle.reset();
    m_clock->runPending();
    deleteLaterNow();
    QVERIFY(!c.exists(exampleControllerProvider));
    QVERIFY(!shown);
}

void TestExampleController::lateResultsAreDropped_data()
{
    QTest::addColumn<QString>("interruption");
    QTest::newRow("controller replaced") << QStringLiteral("invalidate");
    QTest::newRow("newer call") << QStringLiteral("supersede");
    QTest::newRow("container gone") << QStringLiteral("shutdown");
}

void TestExampleController::lateResultsAreDropped()
{
    QFETCH(QString, interruption);
    auto handle = std::make_unique<ExampleControllerHandle>();
    QPointer<ExampleController> controller = handle->controller();
    controller->requestGreeting();
    QVERIFY(controller->loading());
    m_clock->advance(100ms);

    if (interruption == QLatin1String("invalidate")) {
        m_container->invalidate(exampleControllerProvider);
        m_clock->runPending();
        ExampleController *fresh = handle->controller();
        QVERIFY(fresh && fresh != controller);
        m_clock->advance(100ms); // the first call ends on the replaced object
        deleteLaterNow();
        QVERIFY(!controller);
        QCOMPARE(fresh->greeting(), QString());
        QVERIFY(!fresh->loading());
    } else if (interruption == QLatin1String("supersede")) {
        controller->requestGreeting();
        m_clock->advance(100ms); // the first call ends: dropped
        QVERIFY(controller->loading());
        m_clock->advance(100ms);
        QVERIFY(!controller->loading());
        QCOMPARE(controller->greeting(), QStringLiteral("Hello, anna"));
    } else {
        handle.reset();
        m_container.reset();
        QVERIFY(!controller);
        m_clock->advance(1s); // resumes on a deleted controller: must not touch it
    }
}

void TestExampleController::failuresBecomeUserMessages_data()
{
    QTest::addColumn<bool>("emptyName");
    QTest::addColumn<QString>("message");
    QTest::newRow("app exception") << true << ValidationException().message();
    QTest::newRow("other exception") << false << QString::fromUtf8(genericErrorMessage);
}

void TestExampleController::failuresBecomeUserMessages()
{
    QFETCH(bool, emptyName);
    QFETCH(QString, message);
    if (emptyName)
        m_container->set(exampleNameProvider, QString());
    else
        m_container->overrideWith(exampleGreeterProvider, [](Ref) -> std::shared_ptr<ExampleGreeter> {
            return std::make_shared<FailingGreeter>();
        });
    ExampleControllerHandle handle;
    handle.controller()->requestGreeting();
    m_clock->advance(200ms);
    QVERIFY(!handle.controller()->loading());
    QCOMPARE(handle.controller()->errorMessage(), message);
    QCOMPARE(handle.controller()->greeting(), QString());
}

void TestExampleController::handleOutlivesTheContainer()
{
    ExampleControllerHandle handle;
    QSignalSpy changed(&handle, &ControllerHandle::controllerChanged);
    QVERIFY(handle.controller());
    m_container.reset();
    QCOMPARE(handle.controller(), nullptr);
    QCOMPARE(changed.count(), 1);
    m_clock->runPending(); // the queued follow finds no container
    QCOMPARE(handle.controller(), nullptr);
}

void TestExampleController::qmlFollowsAReplacedController()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    ProviderContainer &c = *m_container;
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(qmlProbe, QUrl(QStringLiteral("qrc:/test/ExampleProbe.qml")));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("name").toString(), QStringLiteral("anna"));
        QCOMPARE(probe->property("seen").value<QObject *>(), c.notifier(exampleControllerProvider));

        QMetaObject::invokeMethod(probe.get(), "greet");
        QVERIFY(probe->property("loading").toBool());
        m_clock->advance(200ms);
        QCOMPARE(probe->property("greeting").toString(), QStringLiteral("Hello, anna"));

        // Replaced under QML, rebuilt before the old object goes.
        QPointer<QObject> first = probe->property("seen").value<QObject *>();
        c.set(exampleNameProvider, QStringLiteral("bob"));
        m_clock->runPending();
        QCOMPARE(probe->property("name").toString(), QStringLiteral("bob"));
        QCOMPARE(probe->property("greeting").toString(), QString());
        deleteLaterNow();
        QVERIFY(!first);
        QCOMPARE(probe->property("seen").value<QObject *>(), c.notifier(exampleControllerProvider));

        // Replaced, the old object deleted before the new one is built: QML sees none between.
        QPointer<QObject> second = probe->property("seen").value<QObject *>();
        c.invalidate(exampleControllerProvider);
        deleteLaterNow();
        QVERIFY(!second);
        QCOMPARE(probe->property("name").toString(), QStringLiteral("<none>"));
        QCOMPARE(probe->property("ready").toBool(), false);
        m_clock->runPending();
        QCOMPARE(probe->property("name").toString(), QStringLiteral("bob"));
        QCOMPARE(probe->property("ready").toBool(), true);
        QMetaObject::invokeMethod(probe.get(), "greet");
        m_clock->advance(200ms);
        QCOMPARE(probe->property("greeting").toString(), QStringLiteral("Hello, bob"));

        // While QML shows it, the auto-dispose controller stays.
        m_clock->runPending();
        QVERIFY(c.exists(exampleControllerProvider));
    }
    // The engine went first: nothing holds the controller any more.
    m_clock->runPending();
    QVERIFY(!c.exists(exampleControllerProvider));
}

QTEST_GUILESS_MAIN(TestExampleController)
#include "moc_example_controller.cpp"
#include "tst_example_controller.moc"
