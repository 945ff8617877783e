/*
 * Exercises AppNavigator in a real QML scene, checking its route stack, page visibility, pop
 * vetoes, awaitable results and the lifecycle calls it makes through an AppRouteObserver. Before
 * every test a fresh host is built from the QML text, and the test then drives the navigator found
 * in it directly from C++. Results come back by three ways: navigator state and signals,
 * properties the QML handlers write on the host root, and a string log filled by a RouteAware
 * recorder. Expected debug messages have to be announced before the call that prints them, because
 * Qt Test fails a test whose announced message never arrives.
 */
#include "presentation/navigation/app_navigator.h"
#include "presentation/navigation/app_route_aware.h"
#include "presentation/navigation/app_route_observer.h"
#include "support/quick_test_host.h"

#include <QCoroTask>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include "qml_module_import.h"

namespace {

// Both pages that can refuse a pop bind canPop to host.veto, so a test flips the answer at run
// time by setting one property on the root. The startup handler counts refused pops only, while
// the home handler notes both outcomes. note() assigns a new array because changing a var array in
// place would not signal a change.
const QByteArray kHost = R"(
import QtQuick
import Orvane

Item {
    id: host
    width: 800
    height: 600
    property var events: []
    property int vetoCalls: 0
    property bool veto: false
    function note(text) { events = events.concat([text]) }

    AppNavigator {
        objectName: "nav"
        anchors.fill: parent
        initialRoute: "/startup"
        unknownRoute: "/startup"
        routes: ({ "/startup": startup, "/home": home, "/details": details })
    }
    AppNavigator {
        objectName: "other"
        width: 10
        height: 10
        initialRoute: "/details"
        routes: ({ "/home": home, "/details": details })
    }
    Component {
        id: startup
        Item {
            objectName: "startupPage"
            AppNavigator.canPop: !host.veto
            AppNavigator.onPopInvoked: (didPop) => { if (!didPop) host.vetoCalls++ }
        }
    }
    Component {
        id: home
        Item {
            objectName: "homePage"
            property int section: 0
            AppNavigator.canPop: !host.veto
            AppNavigator.onPopInvoked: (didPop) => host.note("home popInvoked " + didPop)
            AppRouteAware {
                name: "HomeScreen"
                onRouteVisible: host.note("home visible")
                onRouteCovered: host.note("home covered")
            }
        }
    }
    Component { id: details; Item { objectName: "detailsPage" } }
}
)";

// Appends each callback to a log it does not own, so the list must outlive the recorder. Several
// recorders can share one list, which lets a test compare the order of calls between subscribers.
class Recorder : public RouteAware {
public:
    Recorder(QString name, QStringList *log)
        : m_name(std::move(name))
        , m_log(log)
    {}
    void didPush() override { m_log->append(m_name + QStringLiteral(" didPush")); }
    void didPopNext() override { m_log->append(m_name + QStringLiteral(" didPopNext")); }
    void didPushNext() override { m_log->append(m_name + QStringLiteral(" didPushNext")); }
    void didPop() override { m_log->append(m_name + QStringLiteral(" didPop")); }

private:
    QString m_name;
    QStringList *m_log;
};

// Lists names from the bottom of the stack to the top, so the current route comes last.
QStringList routeNames(const AppNavigator *navigator)
{
    QStringList names;
    for (const AppRoute *route : navigator->routeStack())
        names << route->name();
    return names;
}

} // namespace

class TestAppNavigator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void namedRoutesPushReplaceAndPop();
    void onlyTheTopPageIsVisibleAndFillsTheNavigator();
    void pushedRouteIsAwaitable();
    void awaitingEndsWhenTheNavigatorGoes();
    void maybePop_data();
    void maybePop();
    void observerEvents();
    void observerOnlySeesItsNavigator();
    void routeAwareScreenHearsCoveredAndVisible();

private:
    // Owns the scene that holds the navigator; m_nav points into it and is valid only as long as
    // this host lives.
    std::unique_ptr<QuickTestHost> m_host;
    AppNavigator *m_nav = nullptr;
};

// The graphics API has to be chosen before the first QQuickWindow exists, hence here and not in
// init(), which creates the host.
void TestAppNavigator::initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

void TestAppNavigator::init()
{
    m_host = std::make_unique<QuickTestHost>(kHost, QSize(800, 600));
    QVERIFY2(m_host->root(), qPrintable(m_host->errors()));
    m_nav = qobject_cast<AppNavigator *>(m_host->item(QStringLiteral("nav")));
    QVERIFY(m_nav);
}

void TestAppNavigator::namedRoutesPushReplaceAndPop()
{
    QCOMPARE(routeNames(m_nav), QStringList{"/startup"});
    // Spying starts after the initial route is in place, so that route is not counted.
    QSignalSpy stackChanges(m_nav, &AppNavigator::stackChanged);

    // Any other name opens the unknown-route stand-in.
    AppRoute *other = m_nav->pushNamed(QStringLiteral("/nowhere"));
    QVERIFY(other);
    QCOMPARE(other->name(), QStringLiteral("/startup"));

    QPointer<AppRoute> replaced = m_nav->currentRoute();
    // The spy must be attached before the replacement, since finished is emitted during it; the
    // spy keeps its own copy of the argument.
    QSignalSpy replacedEnd(replaced.data(), &AppRoute::finished);
    QTest::ignoreMessage(QtDebugMsg, "[RouteAware] HomeScreen didPush");
    AppRoute *home =
        m_nav->replaceNamed(QStringLiteral("/home"), {{QStringLiteral("section"), 2}}, QStringLiteral("gone"));
    QVERIFY(home);
    QCOMPARE(routeNames(m_nav), (QStringList{"/startup", "/home"}));
    QCOMPARE(m_nav->currentPage()->property("section").toInt(), 2);
    QCOMPARE(replacedEnd.size(), 1);
    QCOMPARE(replacedEnd.at(0).at(0).toString(), QStringLiteral("gone"));

    QVERIFY(m_nav->pop(42));
    QVERIFY(home->isFinished() || home == nullptr);
    QCOMPARE(routeNames(m_nav), QStringList{"/startup"});
    // The last page never pops.
    QVERIFY(!m_nav->pop());
    QVERIFY(!m_nav->canPop());
    // Three changes: the push, the replacement and the successful pop. A replacement counts once,
    // and the refused pop emits nothing.
    QCOMPARE(stackChanges.size(), 3);

    // A navigator without an unknown route refuses names it does not know.
    m_nav->setUnknownRoute(QString());
    QTest::ignoreMessage(QtDebugMsg, "[AppNavigator] no route named /nowhere");
    QVERIFY(!m_nav->pushNamed(QStringLiteral("/nowhere")));
}

void TestAppNavigator::onlyTheTopPageIsVisibleAndFillsTheNavigator()
{
    QQuickItem *startup = m_nav->currentPage();
    m_nav->pushNamed(QStringLiteral("/details"));
    QQuickItem *details = m_nav->currentPage();
    QVERIFY(!startup->isVisible());
    QVERIFY(details->isVisible());
    QCOMPARE(details->size(), QSizeF(800, 600));
    m_host->view()->resize(640, 480);
    // The resize may reach the page only through the event loop, so this retries. After the pop
    // below, the uncovered page must have the new size at once.
    QTRY_COMPARE(details->size(), QSizeF(640, 480));
    m_nav->pop();
    QVERIFY(startup->isVisible());
    QCOMPARE(startup->size(), QSizeF(640, 480));
}

void TestAppNavigator::pushedRouteIsAwaitable()
{
    QPointer<AppRoute> route = m_nav->pushNamed(QStringLiteral("/details"));
    // Awaiting starts while the route is still open, so the task is pending until pop() hands over
    // its value.
    auto ended = awaitRoute(route);
    QVERIFY(!ended.isReady());
    m_nav->pop(QStringLiteral("picked"));
    QCOMPARE(QCoro::waitFor(ended).toString(), QStringLiteral("picked"));

    // A route that already ended answers at once.
    auto again = awaitRoute(route);
    if (route)
        QCOMPARE(QCoro::waitFor(again).toString(), QStringLiteral("picked"));
}

void TestAppNavigator::awaitingEndsWhenTheNavigatorGoes()
{
    QPointer<AppRoute> route = m_nav->pushNamed(QStringLiteral("/details"));
    auto ended = awaitRoute(route);
    // Destroys the navigator with the route still open. The wait then ends with an invalid
    // QVariant, which tells this apart from a pop that returned a value. m_nav must not be used
    // again until init() sets it.
    m_host.reset();
    QTRY_VERIFY(ended.isReady());
    QVERIFY(!QCoro::waitFor(ended).isValid());
}

void TestAppNavigator::maybePop_data()
{
    QTest::addColumn<bool>("pushHome");
    QTest::addColumn<bool>("veto");
    // True means the request was dealt with, not that a page left: a veto also counts as handled.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("depthAfter");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("vetoCalls");

    QTest::newRow("top page pops") << true << false << true << 1 << QStringList{"home visible", "home popInvoked true"}
                                   << 0;
    // Only the top page is asked. Home refuses, the depth stays 2, and the startup page beneath
    // counts no veto.
    QTest::newRow("top page vetoes") << true << true << true << 2
                                     << QStringList{"home visible", "home popInvoked false"} << 0;
    QTest::newRow("only page: nothing to pop") << false << false << false << 1 << QStringList{} << 0;
    // With a single page, maybePop() returns true only because that page refused; without the
    // veto, the row above expects false at the same depth of 1.
    QTest::newRow("only page vetoes: it hears the request") << false << true << true << 1 << QStringList{} << 1;
}

void TestAppNavigator::maybePop()
{
    QFETCH(bool, pushHome);
    QFETCH(bool, veto);
    QFETCH(bool, handled);
    QFETCH(int, depthAfter);
    QFETCH(QStringList, events);
    QFETCH(int, vetoCalls);
    if (pushHome) {
        // The home page's route-aware helper subscribes to the shared observer: didPush at once.
        QTest::ignoreMessage(QtDebugMsg, "[RouteAware] HomeScreen didPush");
        m_nav->pushNamed(QStringLiteral("/home"));
    }
    // Set after the push, so the page already on top has to pick up the new canPop through its
    // binding.
    m_host->root()->setProperty("veto", veto);
    QCOMPARE(m_nav->maybePop(), handled);
    QCOMPARE(m_nav->depth(), depthAfter);
    QCOMPARE(m_host->root()->property("events").toStringList(), events);
    QCOMPARE(m_host->root()->property("vetoCalls").toInt(), vetoCalls);
}

void TestAppNavigator::observerEvents()
{
    AppRouteObserver observer(nullptr);
    m_nav->setObserver(&observer);
    QStringList log;
    // Both recorders write to one log, so the comparisons below also fix the order between them.
    Recorder launcher(QStringLiteral("launcher"), &log);
    Recorder shell(QStringLiteral("shell"), &log);

    observer.subscribe(&launcher, m_nav->currentRoute());
    observer.subscribe(&launcher, m_nav->currentRoute()); // already subscribed: nothing
    // One entry for two calls: subscribing reports didPush at once, and repeating the same pair
    // adds nothing.
    QCOMPARE(log, QStringList{"launcher didPush"});

    AppRoute *second = m_nav->pushNamed(QStringLiteral("/details"));
    observer.subscribe(&shell, second);
    QCOMPARE(log, (QStringList{"launcher didPush", "launcher didPushNext", "shell didPush"}));

    log.clear();
    m_nav->pop();
    // The uncovered route hears didPopNext before the popped one hears didPop.
    QCOMPARE(log, (QStringList{"launcher didPopNext", "shell didPop"}));

    // Replacing tells nothing.
    log.clear();
    m_nav->pushNamed(QStringLiteral("/details"));
    // Drops the didPushNext the launcher got from the push above, leaving only what the
    // replacement might add.
    log.clear();
    m_nav->replaceNamed(QStringLiteral("/details"));
    QCOMPARE(log, QStringList{});

    // An unsubscribed state hears nothing more.
    observer.unsubscribe(&launcher);
    m_nav->pushNamed(QStringLiteral("/details"));
    QCOMPARE(log, QStringList{});
    // The observer is a local while the navigator lives on in m_host, so it is detached before it
    // goes out of scope.
    m_nav->setObserver(nullptr);
}

void TestAppNavigator::observerOnlySeesItsNavigator()
{
    AppRouteObserver observer(nullptr);
    m_nav->setObserver(&observer);
    auto *other = qobject_cast<AppNavigator *>(m_host->item(QStringLiteral("other")));
    QStringList log;
    Recorder otherScreen(QStringLiteral("other"), &log);
    // The observer is attached to m_nav, yet the subscription names a route of the other
    // navigator. Subscribing still reports didPush, which the clear below removes.
    observer.subscribe(&otherScreen, other->currentRoute());
    log.clear();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[RouteAware\\] HomeScreen didPush")));
    // This push covers the subscribed route and the pop uncovers it, so a leak between navigators
    // would show up as didPushNext and didPopNext.
    other->pushNamed(QStringLiteral("/home"));
    other->pop();
    QCOMPARE(log, QStringList{});
    observer.unsubscribe(&otherScreen);
    m_nav->setObserver(nullptr);
}

void TestAppNavigator::routeAwareScreenHearsCoveredAndVisible()
{
    // The home page's helper subscribes to this shared observer, so the navigator has to report to
    // the same one for covering and uncovering to reach the page.
    m_nav->setObserver(&appRouteObserver());
    QTest::ignoreMessage(QtDebugMsg, "[RouteAware] HomeScreen didPush");
    m_nav->pushNamed(QStringLiteral("/home"));
    QTest::ignoreMessage(QtDebugMsg, "[RouteAware] HomeScreen didPushNext");
    m_nav->pushNamed(QStringLiteral("/details"));
    QTest::ignoreMessage(QtDebugMsg, "[RouteAware] HomeScreen didPopNext");
    m_nav->pop();
    QTest::ignoreMessage(QtDebugMsg, "[RouteAware] HomeScreen didPop");
    m_nav->pop();
    // Four lifecycle calls give three notes: didPush and didPopNext mean visible, didPushNext
    // means covered, and didPop adds none. No popInvoked note appears either, since pop() bypasses
    // the handler that maybePop() calls.
    QCOMPARE(m_host->root()->property("events").toStringList(),
             (QStringList{"home visible", "home covered", "home visible"}));
    m_nav->setObserver(nullptr);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not a header.
QTEST_MAIN(TestAppNavigator)
#include "tst_app_navigator.moc"
