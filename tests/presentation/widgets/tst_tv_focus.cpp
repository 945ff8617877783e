/*
 * Drives the TV-remote focus and back handling with key events on small QML scenes, and checks the
 * geometry behind it with plain rectangles. Before each test, init() turns TV mode on and loads a
 * new copy of the main scene, so focus, recorded hits and page stacks start fresh. A typical test
 * focuses an element, sends keys through the host, then reads back the focused object's name, the
 * navigator depth or properties of the scene's root. TV mode lives in a process-wide singleton, so
 * it has to be set before a scene is loaded and again for the next test.
 */
#include "presentation/navigation/app_navigator.h"
#include "presentation/theme/theme_singleton.h"
#include "presentation/utils/tv_directional_focus.h"
#include "support/quick_test_host.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

// addColumn and QFETCH carry the direction through Qt's meta-type system. The macro has to stand
// at global scope, so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(TvDirection)

namespace {

// One page of focusable elements laid out as
//     a  b
//     c  d
//     f  field   (e: disabled, far right)
//     outer [inner]   (a stop inside a stop, like a field's show-password button)
// on a navigator inside the TV key handling, plus a nested navigator page, a page that vetoes
// back, and a confirmation dialog.
const QByteArray kHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Orvane

Item {
    id: host
    width: 1280
    height: 720
    property var hits: []
    property int vetoes: 0
    property string dialogAnswer: ""
    readonly property bool dialogOpen: dialog.visible
    function hit(name) { hits = hits.concat([name]) }
    function openDialog() { dialog.open() }

    TvShortcutScope {
        objectName: "scope"
        anchors.fill: parent
        tvMode: Theme.tvMode
        AppNavigator {
            objectName: "outer"
            anchors.fill: parent
            initialRoute: "/grid"
            routes: ({ "/grid": gridPage, "/nested": nestedPage, "/veto": vetoPage })
        }
    }

    Component {
        id: gridPage
        Item {
            TvFocusable { objectName: "a"; x: 100; y: 100; width: 200; height: 100; autofocus: true; focusedScale: 1.02; onActivated: host.hit("a") }
            TvFocusable { objectName: "b"; x: 400; y: 100; width: 200; height: 100; onActivated: host.hit("b") }
            TvFocusable { objectName: "c"; x: 100; y: 300; width: 200; height: 100; onActivated: host.hit("c") }
            TvFocusable { objectName: "d"; x: 400; y: 300; width: 200; height: 100; onTapped: host.hit("d tapped") }
            TvFocusable { objectName: "e"; x: 900; y: 500; width: 200; height: 100; enabled: false; onActivated: host.hit("e") }
            TvFocusable { objectName: "f"; x: 100; y: 500; width: 200; height: 100; onActivated: host.hit("f") }
            TextField { objectName: "field"; x: 400; y: 500; width: 200; text: "abc" }
            TvFocusable {
                objectName: "outerStop"; x: 100; y: 620; width: 500; height: 80
                TvFocusable { objectName: "innerStop"; x: 440; y: 15; width: 50; height: 50; onActivated: host.hit("inner") }
            }
        }
    }

    Component {
        id: nestedPage
        Item {
            AppNavigator {
                objectName: "inner"
                anchors.fill: parent
                initialRoute: "/x"
                routes: ({ "/x": xPage, "/y": yPage })
            }
        }
    }
    Component { id: xPage; Item { TvFocusable { objectName: "x1"; width: 100; height: 100; autofocus: true } } }
    Component { id: yPage; Item { TvFocusable { objectName: "y1"; width: 100; height: 100; autofocus: true } } }
    Component {
        id: vetoPage
        Item {
            AppNavigator.canPop: false
            AppNavigator.onPopInvoked: (didPop) => { if (!didPop) host.vetoes++ }
            TvFocusable { objectName: "v1"; width: 100; height: 100; autofocus: true }
        }
    }

    Dialog {
        id: dialog
        objectName: "dialog"
        anchors.centerIn: parent
        modal: true
        onOpened: cancelButton.forceActiveFocus()
        contentItem: Row {
            spacing: 16
            DialogActionFocusFrame {
                objectName: "cancelFrame"
                Button { id: cancelButton; objectName: "cancelButton"; text: "Cancel"; onClicked: { host.dialogAnswer = "cancel"; dialog.close() } }
            }
            DialogActionFocusFrame {
                objectName: "exitFrame"
                Button { objectName: "exitButton"; text: "Exit"; onClicked: { host.dialogAnswer = "exit"; dialog.close() } }
            }
        }
    }
}
)";

// The root view's arrangement: the platform's back handling around the TV key handling, with
// a two-page navigator and a dialog.
const QByteArray kPlatformBackHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Orvane

Item {
    id: host
    width: 1280
    height: 720
    readonly property bool dialogOpen: dialog.visible
    function openDialog() { dialog.open() }
    PlatformBackScope {
        anchors.fill: parent
        active: true
        focus: true
        TvShortcutScope {
            anchors.fill: parent
            tvMode: Theme.tvMode
            focus: true
            AppNavigator {
                objectName: "outer"
                anchors.fill: parent
                initialRoute: "/x"
                routes: ({ "/x": xPage, "/y": yPage })
            }
        }
    }
    Component { id: xPage; Item { TvFocusable { objectName: "x1"; width: 100; height: 100; autofocus: true } } }
    Component { id: yPage; Item { TvFocusable { objectName: "y1"; width: 100; height: 100; autofocus: true } } }
    Dialog {
        id: dialog
        anchors.centerIn: parent
        modal: true
        onOpened: okButton.forceActiveFocus()
        contentItem: DialogActionFocusFrame { Button { id: okButton; objectName: "okButton"; text: "OK" } }
    }
}
)";

// The scene's hit() assigns a new list with the name appended, so order and duplicates survive:
// three activations of one element read back as a, a, a.
QStringList hits(QuickTestHost &host) { return host.root()->property("hits").toStringList(); }

// Reads the frame colour through the grouped border property, which is itself a QObject. With no
// frame item the result is an invalid QColor, whose alpha is 255, so a missing frame also fails
// the checks that expect alpha 0.
QColor borderColour(QQuickItem *focusable)
{
    auto *border = focusable->findChild<QQuickItem *>(QStringLiteral("tvFocusBorder"));
    return border ? border->property("border").value<QObject *>()->property("color").value<QColor>() : QColor();
}

// Looks the navigator up by objectName at the moment of the call, so one that belongs to a pushed
// page can be fetched only after the push. The result is null if the item found is of another
// type.
AppNavigator *navigator(QuickTestHost &host, const char *name)
{
    return qobject_cast<AppNavigator *>(host.item(QString::fromLatin1(name)));
}

} // namespace

// The private slots are the test list: Qt Test runs them in declaration order, pairs each slot
// with the one named the same plus _data for its rows, and treats initTestCase and init as set-up.
class TestTvFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void nearestByGeometry_data();
    void nearestByGeometry();
    void firstStopWhenNothingIsFocused();
    void arrowsMoveFocusByGeometry_data();
    void arrowsMoveFocusByGeometry();
    void heldArrowKeepsMoving();
    void okKeysActivate_data();
    void okKeysActivate();
    void heldEnterActivatesWithEveryRepeat();
    void backPopsTheNearestNavigator();
    void backOnAVetoingPageAsksThePage();
    void platformBackIsLeftToThePlatform();
    void platformBackGoesBackInTheTvInterface_data();
    void platformBackGoesBackInTheTvInterface();
    void focusedTextFieldKeepsItsKeys();
    void focusFrameShowsOnFocus();
    void mobileModeDrawsNothingAndIgnoresArrows();
    void dialogButtonsTakeArrowsOkAndBack();

private:
    // Owns the scene of the current test. Items and navigators fetched from it are borrowed and
    // must not be kept past the next init(), which replaces the host.
    std::unique_ptr<QuickTestHost> m_host;
};

// Software rendering lets the windows work without a GPU. Qt wants the graphics API chosen before
// the first window is constructed, so it is set here, once, ahead of the first init().
void TestTvFocus::initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

// Runs before every test function and every data row. Tests that switch TV mode off don't restore
// it, because this does.
void TestTvFocus::init()
{
    ThemeSingleton::instance().setTvMode(true);
    m_host = std::make_unique<QuickTestHost>(kHost);
    QVERIFY2(m_host->root(), qPrintable(m_host->errors()));
    // The autofocus of the first element may land only after some event processing, hence the
    // polling check. Tests rely on "a" having focus when they begin, and several send keys
    // straight away.
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("a"));
}

// Rows of candidate rectangles, a direction and the index expected from the search, where -1 means
// no candidate qualifies. The start rectangle is fixed in nearestByGeometry(): it spans 100 to 200
// on both axes, with its centre at (150,150).
void TestTvFocus::nearestByGeometry_data()
{
    QTest::addColumn<QList<QRectF>>("candidates");
    QTest::addColumn<TvDirection>("direction");
    QTest::addColumn<int>("expected");

    // From (100,100 100x100).
    const QList<QRectF> grid{
        {100, 0, 100, 50},    // 0 above
        {100, 250, 100, 100}, // 1 below
        {0, 100, 50, 100},    // 2 left
        {250, 100, 100, 100}, // 3 right
        {400, 100, 100, 100}, // 4 further right
    };
    QTest::newRow("up") << grid << TvDirection::Up << 0;
    QTest::newRow("down") << grid << TvDirection::Down << 1;
    QTest::newRow("left") << grid << TvDirection::Left << 2;
    // Candidates 3 and 4 share the start's row, with gaps of 50 and 200 from its right edge at
    // 200, so index 3 wins.
    QTest::newRow("right: the nearer one") << grid << TvDirection::Right << 3;
    QTest::newRow("nothing above") << QList<QRectF>{{100, 250, 100, 100}} << TvDirection::Up << -1;
    // A diagonal neighbour closer than a neighbour in line: the one in line wins.
    QTest::newRow("in line before diagonal")
        << QList<QRectF>{{210, 210, 50, 50}, {100, 600, 100, 100}} << TvDirection::Down << 1;
    // With nothing in the start's column, a candidate off to the side is still accepted.
    QTest::newRow("diagonal only") << QList<QRectF>{{300, 300, 100, 100}} << TvDirection::Down << 0;
    // Neither candidate overlaps the column from 100 to 200. Their centres are (650,450) and
    // (350,300), and the second is nearer to (150,150) on both axes.
    QTest::newRow("nearest diagonal by distance")
        << QList<QRectF>{{600, 400, 100, 100}, {300, 250, 100, 100}} << TvDirection::Down << 1;
    // A neighbour that overlaps a little (a focused element grown by its scale) still counts.
    QTest::newRow("slightly overlapping neighbour") << QList<QRectF>{{100, 195, 100, 100}} << TvDirection::Down << 0;
    // The candidate's centre has the same y as the start's, 150, so it makes no progress
    // downwards.
    QTest::newRow("same row is not down") << QList<QRectF>{{250, 100, 100, 100}} << TvDirection::Down << -1;
    // Both tops are at 250, a gap of 50 each. The centres are at x 210 and 160, which is 60 and 10
    // away from 150, so the second wins.
    QTest::newRow("in band: nearest centre across breaks a tie")
        << QList<QRectF>{{160, 250, 100, 100}, {110, 250, 100, 100}} << TvDirection::Down << 1;
    // Nested stops: the one inside lies on its centre's side, so does the one around.
    QTest::newRow("stop inside, toward it") << QList<QRectF>{{170, 120, 25, 60}} << TvDirection::Right << 0;
    // The inner rectangle's centre is at x 182.5, to the right of 150. It is therefore a target
    // for Right and not for Left.
    QTest::newRow("stop inside, away from it") << QList<QRectF>{{170, 120, 25, 60}} << TvDirection::Left << -1;
    // Both centres are at y 150. An equal centre gives no direction, so Up finds nothing.
    QTest::newRow("stop inside, across") << QList<QRectF>{{170, 120, 25, 60}} << TvDirection::Up << -1;
    // The surrounding rectangle runs from x 20 to 260 with its centre at 140, just left of 150.
    // That small offset alone makes it reachable with Left and not with Right.
    QTest::newRow("stop around, toward its centre") << QList<QRectF>{{20, 80, 240, 140}} << TvDirection::Left << 0;
    QTest::newRow("stop around, away from its centre") << QList<QRectF>{{20, 80, 240, 140}} << TvDirection::Right << -1;
    // The first candidate runs from x -400 to 240 and so encloses the start, with its centre at
    // -80. The second ends at 50, clear of the start by 50, and is preferred although the
    // enclosing one overlaps the start.
    QTest::newRow("a neighbour in line before the stop around")
        << QList<QRectF>{{-400, 80, 640, 140}, {0, 100, 50, 100}} << TvDirection::Left << 1;
}

// Calls the search directly with rectangles, so a failure here points at the geometry rules and
// not at key delivery or QML.
void TestTvFocus::nearestByGeometry()
{
    QFETCH(QList<QRectF>, candidates);
    QFETCH(TvDirection, direction);
    QFETCH(int, expected);
    QCOMPARE(TvDirectionalFocus::nearestInDirection(QRectF(100, 100, 100, 100), candidates, direction), expected);
}

// With no start rectangle, the search enters from the edge opposite to the arrow. Down takes the
// topmost candidate (y 100, index 2), Up the lowest (y 500, index 1), Right the leftmost (x 100,
// index 1) and Left the rightmost (x 500, index 2).
void TestTvFocus::firstStopWhenNothingIsFocused()
{
    const QList<QRectF> rects{{300, 300, 10, 10}, {100, 500, 10, 10}, {500, 100, 10, 10}};
    QCOMPARE(TvDirectionalFocus::firstInDirection(rects, TvDirection::Down), 2);
    QCOMPARE(TvDirectionalFocus::firstInDirection(rects, TvDirection::Up), 1);
    QCOMPARE(TvDirectionalFocus::firstInDirection(rects, TvDirection::Right), 1);
    QCOMPARE(TvDirectionalFocus::firstInDirection(rects, TvDirection::Left), 2);
}

// The expected targets follow from the coordinates in the kHost scene, so moving an element there
// can change these rows. A row whose start and target are equal states that the key must leave
// focus alone.
void TestTvFocus::arrowsMoveFocusByGeometry_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");

    const int none = Qt::NoModifier;
    QTest::newRow("a right") << "a" << int(Qt::Key_Right) << none << "b";
    QTest::newRow("a down") << "a" << int(Qt::Key_Down) << none << "c";
    QTest::newRow("b left") << "b" << int(Qt::Key_Left) << none << "a";
    QTest::newRow("b down") << "b" << int(Qt::Key_Down) << none << "d";
    QTest::newRow("c down") << "c" << int(Qt::Key_Down) << none << "f";
    // The text field is an ordinary control and not a TvFocusable, yet it has to be reachable like
    // the other stops.
    QTest::newRow("d down reaches the text field") << "d" << int(Qt::Key_Down) << none << "field";
    QTest::newRow("f right reaches the text field") << "f" << int(Qt::Key_Right) << none << "field";
    QTest::newRow("f down reaches the outer stop") << "f" << int(Qt::Key_Down) << none << "outerStop";
    // The inner stop's position is relative to its parent, so in page coordinates it spans x 540
    // to 590. Its centre at 565 lies right of the outer stop's centre at 350, and Left leads back
    // for the same reason.
    QTest::newRow("outer right reaches the stop inside") << "outerStop" << int(Qt::Key_Right) << none << "innerStop";
    QTest::newRow("inner left returns to the stop around") << "innerStop" << int(Qt::Key_Left) << none << "outerStop";
    // Both nested stops have their centre at y 660, so the outer one does not count as above. The
    // text field spans x 400 to 600, which covers the inner stop's column, and is taken instead.
    QTest::newRow("inner up leaves for the row above") << "innerStop" << int(Qt::Key_Up) << none << "field";
    // Arrows stop at the page's edges; a disabled element is no stop.
    QTest::newRow("a up: nothing there") << "a" << int(Qt::Key_Up) << none << "a";
    // Element "e" lies to the right of "b" and lower down, where a diagonal match could pick it if
    // it were enabled.
    QTest::newRow("b right: only a disabled element") << "b" << int(Qt::Key_Right) << none << "b";
    // Not the shortcut table (a modifier is held): the key handler falls back to traversal order.
    QTest::newRow("shift+right at the edge goes to the next")
        << "b" << int(Qt::Key_Right) << int(Qt::ShiftModifier) << "c";
    // Traversal order follows the order of declaration here: "b" comes between "a" and "c". It
    // does not wrap, which the next row shows by staying on the first element.
    QTest::newRow("shift+up at the edge goes to the previous")
        << "b" << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "a";
    QTest::newRow("shift+up on the first stays") << "a" << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "a";
    QTest::newRow("shift+down finds by geometry first") << "a" << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "c";
}

void TestTvFocus::arrowsMoveFocusByGeometry()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    m_host->item(from)->forceActiveFocus();
    // Proves the starting point, because a row that expects no movement would otherwise say
    // nothing about the key.
    QCOMPARE(m_host->focusedName(), from);
    m_host->key(key, Qt::KeyboardModifiers(modifiers));
    // Checked without polling: focus has to have moved by the time the key call returns.
    QCOMPARE(m_host->focusedName(), to);
}

void TestTvFocus::heldArrowKeepsMoving()
{
    m_host->press(Qt::Key_Right);
    QCOMPARE(m_host->focusedName(), QStringLiteral("b"));
    // X11 sends a release and a press for each repeat; the release is no event.
    m_host->release(Qt::Key_Right, Qt::NoModifier, true);
    // The last argument marks the press as an auto-repeat. The direction changes between repeats,
    // so each step is visible in the focus: from "b" down to "d", then left to "c".
    m_host->press(Qt::Key_Down, Qt::NoModifier, true);
    QCOMPARE(m_host->focusedName(), QStringLiteral("d"));
    m_host->press(Qt::Key_Left, Qt::NoModifier, true);
    QCOMPARE(m_host->focusedName(), QStringLiteral("c"));
    // Moving focus must not activate the elements passed on the way.
    QVERIFY(hits(*m_host).isEmpty());
}

// The expected lists hold the names the scene records, so they tell an activate handler ("a") from
// a tap handler ("d tapped").
void TestTvFocus::okKeysActivate_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("expected");

    const int none = Qt::NoModifier;
    QTest::newRow("enter") << "a" << int(Qt::Key_Return) << none << QStringList{"a"};
    QTest::newRow("numpad enter") << "a" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList{"a"};
    QTest::newRow("space") << "a" << int(Qt::Key_Space) << none << QStringList{"a"};
    QTest::newRow("select") << "a" << int(Qt::Key_Select) << none << QStringList{"a"};
    QTest::newRow("play/pause counts for the element")
        << "a" << int(Qt::Key_MediaTogglePlayPause) << none << QStringList{"a"};
    QTest::newRow("shift+enter through the element's own handler")
        << "a" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << QStringList{"a"};
    // Element "d" declares only onTapped, so the OK key has to fall back to it.
    QTest::newRow("no activate handler: the tap handler")
        << "d" << int(Qt::Key_Return) << none << QStringList{"d tapped"};
    QTest::newRow("a letter does nothing") << "a" << int(Qt::Key_O) << none << QStringList{};
}

void TestTvFocus::okKeysActivate()
{
    QFETCH(QString, element);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, expected);
    m_host->item(element)->forceActiveFocus();
    m_host->key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(hits(*m_host), expected);
    // Activation leaves focus in place, so a further OK acts on the same element.
    QCOMPARE(m_host->focusedName(), element);
}

void TestTvFocus::heldEnterActivatesWithEveryRepeat()
{
    // One press and two auto-repeats give three activations, and the final release adds none.
    m_host->press(Qt::Key_Return);
    m_host->press(Qt::Key_Return, Qt::NoModifier, true);
    m_host->press(Qt::Key_Return, Qt::NoModifier, true);
    m_host->release(Qt::Key_Return);
    QCOMPARE(hits(*m_host), (QStringList{"a", "a", "a"}));
    // A disabled element can neither be focused nor activated.
    QQuickItem *e = m_host->item(QStringLiteral("e"));
    // Focus is refused first. The direct calls to activate and tap then bypass focus and keys, so
    // the element itself has to check that it is enabled, and the count stays at 3.
    e->forceActiveFocus();
    QVERIFY(!e->hasActiveFocus());
    QMetaObject::invokeMethod(e, "activate");
    QMetaObject::invokeMethod(e, "tap");
    QCOMPARE(hits(*m_host).size(), 3);
}

void TestTvFocus::backPopsTheNearestNavigator()
{
    AppNavigator *outer = navigator(*m_host, "outer");
    // The outer navigator now holds two pages and the inner one gets its second below, so the
    // depths tell which of them handled a back key.
    QVERIFY(outer->pushNamed(QStringLiteral("/nested")));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("x1"));
    // The inner navigator exists only once the nested page has been created, so it is looked up
    // after the push.
    AppNavigator *inner = navigator(*m_host, "inner");
    QVERIFY(inner);
    QVERIFY(inner->pushNamed(QStringLiteral("/y")));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("y1"));

    // The focus is inside the inner navigator, so that one pops from 2 pages to 1 while the outer
    // one keeps its 2.
    m_host->key(Qt::Key_Escape);
    QCOMPARE(inner->depth(), 1);
    QCOMPARE(outer->depth(), 2);
    QCOMPARE(m_host->focusedName(), QStringLiteral("x1"));

    // The inner navigator has nothing left to pop: the outer one is not asked.
    m_host->key(Qt::Key_Backspace);
    QCOMPARE(inner->depth(), 1);
    QCOMPARE(outer->depth(), 2);

    // From the grid page Backspace pops the outer navigator's page; focus returns to where it was.
    outer->pop();
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("a"));
    m_host->item(QStringLiteral("b"))->forceActiveFocus();
    QVERIFY(outer->pushNamed(QStringLiteral("/veto")));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("v1"));
    // Here pop() is called directly instead of going through a back key. It removes the page even
    // though that page sets canPop to false, and focus returns to "b", the element focused before
    // the push.
    outer->pop();
    QCOMPARE(m_host->focusedName(), QStringLiteral("b"));
}

// Both back keys reach the page's onPopInvoked with didPop false. The count of 2 shows one call
// per key, and the unchanged depth shows that the page stayed.
void TestTvFocus::backOnAVetoingPageAsksThePage()
{
    AppNavigator *outer = navigator(*m_host, "outer");
    QVERIFY(outer->pushNamed(QStringLiteral("/veto")));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("v1"));
    m_host->key(Qt::Key_Escape);
    m_host->key(Qt::Key_Backspace);
    QCOMPARE(outer->depth(), 2);
    QCOMPARE(m_host->root()->property("vetoes").toInt(), 2);
}

void TestTvFocus::platformBackIsLeftToThePlatform()
{
    AppNavigator *outer = navigator(*m_host, "outer");
    QVERIFY(outer->pushNamed(QStringLiteral("/nested")));
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("x1"));
    // The event is built by hand so that its accepted flag can be read after the synchronous
    // delivery. A QEvent starts out accepted, so a cleared flag means the scene declined the key.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QCoreApplication::sendEvent(m_host->view(), &back);
    QVERIFY(!back.isAccepted());
    QCOMPARE(outer->depth(), 2);
}

// Both rows expect Back to pop the page. Only the TV row goes on to the dialog.
void TestTvFocus::platformBackGoesBackInTheTvInterface_data()
{
    QTest::addColumn<bool>("tv");
    QTest::newRow("tv") << true;
    QTest::newRow("mobile") << false;
}

void TestTvFocus::platformBackGoesBackInTheTvInterface()
{
    QFETCH(bool, tv);
    // The mode is set before the local host is created, so the scene loads in the mode under test.
    // This host stands beside the one from init(), and keys have to go to the local one.
    ThemeSingleton::instance().setTvMode(tv);
    QuickTestHost host(kPlatformBackHost);
    QVERIFY2(host.root(), qPrintable(host.errors()));
    QTRY_COMPARE(host.focusedName(), QStringLiteral("x1"));
    AppNavigator *outer = navigator(host, "outer");
    QVERIFY(outer->pushNamed(QStringLiteral("/y")));
    QTRY_COMPARE(host.focusedName(), QStringLiteral("y1"));

    // The remote's Back as Qt delivers it pops the page.
    host.key(Qt::Key_Back);
    QCOMPARE(outer->depth(), 1);
    QTRY_COMPARE(host.focusedName(), QStringLiteral("x1"));

    if (tv) {
        // A dialog closes on it too.
        QMetaObject::invokeMethod(host.root(), "openDialog");
        QTRY_COMPARE(host.focusedName(), QStringLiteral("okButton"));
        host.key(Qt::Key_Back);
        QTRY_VERIFY(!host.root()->property("dialogOpen").toBool());
        // The depth is still 1 after the dialog has closed, so Back was spent on the dialog and
        // not on the page beneath.
        QCOMPARE(outer->depth(), 1);
    }
}

void TestTvFocus::focusedTextFieldKeepsItsKeys()
{
    QQuickItem *field = m_host->item(QStringLiteral("field"));
    field->forceActiveFocus();
    // Puts the cursor behind the "c" of "abc", which gives the edits below a known starting point.
    field->setProperty("cursorPosition", 3);
    for (int key : {Qt::Key_Up, Qt::Key_Down})
        m_host->key(key);
    QCOMPARE(m_host->focusedName(), QStringLiteral("field"));
    // Left moves the cursor from 3 to 2 instead of moving focus to "f". Backspace then deletes the
    // "b", leaving "ac" with the cursor at 1, and the space goes in there to give "a c".
    m_host->key(Qt::Key_Left);
    QCOMPARE(field->property("cursorPosition").toInt(), 2);
    m_host->key(Qt::Key_Backspace);
    QCOMPARE(field->property("text").toString(), QStringLiteral("ac"));
    QCOMPARE(navigator(*m_host, "outer")->depth(), 1);
    // The text is passed along with the key because a text field inserts the text of the event,
    // not its key code.
    m_host->key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCOMPARE(field->property("text").toString(), QStringLiteral("a c"));
    QVERIFY(hits(*m_host).isEmpty());
    QCOMPARE(m_host->focusedName(), QStringLiteral("field"));
}

void TestTvFocus::focusFrameShowsOnFocus()
{
    QQuickItem *a = m_host->item(QStringLiteral("a"));
    QQuickItem *b = m_host->item(QStringLiteral("b"));
    QTRY_COMPARE(borderColour(a), QColor(0x91, 0xED, 0xFF));
    auto *border = a->findChild<QQuickItem *>(QStringLiteral("tvFocusBorder"));
    QCOMPARE(border->property("border").value<QObject *>()->property("width").toReal(), 2.0);
    QCOMPARE(borderColour(b).alpha(), 0);
    // 1.02 is the focusedScale given to "a" in the scene. The polling checks let colour and scale
    // settle before they are compared.
    QTRY_COMPARE(a->scale(), 1.02);
    QCOMPARE(b->scale(), 1.0);

    m_host->key(Qt::Key_Right);
    QTRY_COMPARE(borderColour(b), QColor(0x91, 0xED, 0xFF));
    QTRY_COMPARE(borderColour(a).alpha(), 0);
    QTRY_COMPARE(a->scale(), 1.0);
    // The disabled element is shown dimmed, whatever has focus.
    QTRY_COMPARE(m_host->item(QStringLiteral("e"))->opacity(), 0.55);
}

void TestTvFocus::mobileModeDrawsNothingAndIgnoresArrows()
{
    // Switches the mode while the page is already loaded, so frame and scale have to react to the
    // change and not only to their initial value.
    ThemeSingleton::instance().setTvMode(false);
    QQuickItem *a = m_host->item(QStringLiteral("a"));
    auto *border = a->findChild<QQuickItem *>(QStringLiteral("tvFocusBorder"));
    QVERIFY(!border->isVisible());
    QTRY_COMPARE(a->scale(), 1.0);
    m_host->key(Qt::Key_Right);
    m_host->key(Qt::Key_Down);
    QCOMPARE(m_host->focusedName(), QStringLiteral("a"));
    // Enter still activates the focused element outside TV mode; only the arrows lose their
    // effect.
    m_host->key(Qt::Key_Return);
    // Taps run the tap handler; an element with only an activate handler has none.
    QMetaObject::invokeMethod(m_host->item(QStringLiteral("d")), "tap");
    QMetaObject::invokeMethod(m_host->item(QStringLiteral("c")), "tap");
    QCOMPARE(hits(*m_host), (QStringList{"a", "d tapped"}));
    m_host->key(Qt::Key_Escape);
    QCOMPARE(navigator(*m_host, "outer")->depth(), 1);
}

// The dialog holds plain Buttons inside focus frames, so this covers arrows, OK and back for
// controls that are not TvFocusable.
void TestTvFocus::dialogButtonsTakeArrowsOkAndBack()
{
    QMetaObject::invokeMethod(m_host->root(), "openDialog");
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("cancelButton"));
    // Reads the ring colour by the frame's name each time it is called, so the polling checks see
    // the current value.
    auto ring = [this](const char *frame) {
        auto *item =
            m_host->item(QString::fromLatin1(frame))->findChild<QQuickItem *>(QStringLiteral("dialogActionFocusRing"));
        return item->property("border").value<QObject *>()->property("color").value<QColor>();
    };
    QTRY_COMPARE(ring("cancelFrame"), QColor(0x91, 0xED, 0xFF));
    QCOMPARE(ring("exitFrame").alpha(), 0);

    m_host->key(Qt::Key_Right);
    QCOMPARE(m_host->focusedName(), QStringLiteral("exitButton"));
    QTRY_COMPARE(ring("exitFrame"), QColor(0x91, 0xED, 0xFF));
    // Arrows stay inside the dialog.
    m_host->key(Qt::Key_Down);
    // The page behind has focusable elements too, so an unchanged focus shows that the search is
    // confined to the dialog.
    QCOMPARE(m_host->focusedName(), QStringLiteral("exitButton"));
    m_host->key(Qt::Key_Return);
    QCOMPARE(m_host->root()->property("dialogAnswer").toString(), QStringLiteral("exit"));
    QTRY_VERIFY(!m_host->root()->property("dialogOpen").toBool());

    // Opened a second time because Enter on "Exit" has closed it. onOpened puts focus back on
    // "Cancel", though "Exit" was focused last.
    QMetaObject::invokeMethod(m_host->root(), "openDialog");
    QTRY_COMPARE(m_host->focusedName(), QStringLiteral("cancelButton"));
    m_host->key(Qt::Key_Backspace);
    QTRY_VERIFY(!m_host->root()->property("dialogOpen").toBool());
    QCOMPARE(navigator(*m_host, "outer")->depth(), 1);
}

// Supplies main() and creates the application object before the tests run. The moc include that
// follows is needed because a Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_MAIN(TestTvFocus)
#include "tst_tv_focus.moc"
