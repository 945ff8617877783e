/*
 * Measures arrow-key navigation by clicking keys in a window and looking at which stop holds the
 * focus afterwards. The walk is a breadth-first search: it lists the stops on screen once, begins
 * at the focused one and extends the list of reached stops while going through it. Stops are
 * compared by address, and their names serve only the report. The settle callback must let focus
 * changes finish, since the focus is read straight after it.
 */
#include "support/focus_reachability.h"

#include "presentation/utils/tv_directional_focus.h"

#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>

#include <array>

namespace TestSupport {

namespace {

bool focusWalkShown(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0.01)
            return false;
    }
    return true;
}

QQuickItem *focusWalkBoundaryOf(QQuickWindow *window)
{
    QQuickItem *focused = window->activeFocusItem();
    return TvDirectionalFocus::focusBoundary(focused, window->contentItem());
}

// The stop that holds the focused item (the item itself when it is a stop).
QQuickItem *focusWalkCurrentStop(QQuickWindow *window, const QList<QQuickItem *> &stops)
{
    // Climbing from the focused item finds the innermost stop when stops are nested.
    for (QQuickItem *it = window->activeFocusItem(); it; it = it->parentItem()) {
        if (stops.contains(it))
            return it;
    }
    return nullptr;
}

QString focusWalkKeyName(int key)
{
    switch (key) {
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    default: return QString::number(key);
    }
}

} // namespace

QString FocusWalk::report() const
{
    return QStringLiteral("unreached: [%1]\nstops: [%2]\nmoves:\n  %3")
        .arg(unreached.join(QStringLiteral(", ")), stops.join(QStringLiteral(", ")),
             moves.join(QStringLiteral("\n  ")));
}

QString describeStop(const QQuickItem *stop)
{
    if (!stop)
        return QStringLiteral("(none)");
    if (!stop->objectName().isEmpty())
        return stop->objectName();
    QString owner;
    for (const QQuickItem *it = stop->parentItem(); it; it = it->parentItem()) {
        if (!it->objectName().isEmpty()) {
            owner = it->objectName();
            break;
        }
    }
    // An unnamed QQuickItem at 12.6,40 below "page" becomes "page/QQuickItem@13,40"; with no named
    // ancestor the part before the slash is empty.
    const QRectF r = TvDirectionalFocus::sceneRect(stop);
    return QStringLiteral("%1/%2@%3,%4")
        .arg(owner, QString::fromLatin1(stop->metaObject()->className()))
        .arg(qRound(r.x()))
        .arg(qRound(r.y()));
}

QList<QQuickItem *> stopsOnScreen(QQuickWindow *window)
{
    QList<QQuickItem *> out;
    const QRectF screen(QPointF(0, 0), window->size());
    const auto stops = TvDirectionalFocus::focusStops(focusWalkBoundaryOf(window));
    for (QQuickItem *stop : stops) {
        const QRectF r = TvDirectionalFocus::sceneRect(stop);
        // Touching the window's edge is not enough, as intersects() needs a shared area: in a
        // window 1280 wide, a stop starting at x 1280 is left out and one starting at 1279 is
        // kept.
        if (r.width() <= 0 || r.height() <= 0 || !r.intersects(screen) || !focusWalkShown(stop))
            continue;
        out.append(stop);
    }
    return out;
}

FocusWalk walkArrows(QQuickWindow *window, const std::function<void()> &settle)
{
    FocusWalk walk;
    QQuickItem *boundary = focusWalkBoundaryOf(window);
    const QList<QQuickItem *> stops = stopsOnScreen(window);
    for (QQuickItem *stop : stops)
        walk.stops.append(describeStop(stop));
    constexpr std::array keys{Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
    QQuickItem *start = focusWalkCurrentStop(window, stops);
    QList<QQuickItem *> reached;
    if (start) {
        reached.append(start);
    } else {
        walk.unreached = walk.stops;
        walk.moves.append(
            QStringLiteral("no focus stop holds the focus (%1)").arg(describeStop(window->activeFocusItem())));
        return walk;
    }
    // A key may delete a stop (a zap replaces an error box with its Retry): guarded.
    QList<QPointer<QQuickItem>> alive;
    // Uses an index because the loop body appends to reached, which may invalidate iterators. Each
    // stop enters the list once, so n stops cost at most 4n key clicks.
    for (qsizetype i = 0; i < reached.size(); ++i) {
        QPointer<QQuickItem> from = reached[i];
        alive.append(from);
        for (const int key : keys) {
            if (!from || !from->isVisible())
                break;
            // The previous arrow may have moved the focus, so it is put back before each key;
            // otherwise Down would be measured from wherever Up had led.
            from->forceActiveFocus(Qt::TabFocusReason);
            settle();
            QTest::keyClick(window, Qt::Key(key));
            settle();
            QQuickItem *to = focusWalkCurrentStop(window, stops);
            walk.moves.append(QStringLiteral("%1 --%2--> %3")
                                  .arg(describeStop(from), focusWalkKeyName(key),
                                       to ? describeStop(to) : describeStop(window->activeFocusItem())));
            // The move is logged above in any case, but a stop is queued only when it is new and
            // the focus is still inside the starting page or dialog.
            if (to && !reached.contains(to) && focusWalkBoundaryOf(window) == boundary)
                reached.append(to);
        }
    }
    // Names were taken at the start in the same order as the stops, so this loop compares
    // addresses and does not read the items.
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QString name = walk.stops.at(i);
        if (reached.contains(stops.at(i)))
            walk.reached.append(name);
        else
            walk.unreached.append(name);
    }
    // The first entry is the starting stop. If a key deleted or hid it, the focus stays where the
    // walk ended.
    if (QPointer<QQuickItem> first = alive.value(0); first && first->isVisible()) {
        first->forceActiveFocus(Qt::TabFocusReason);
        settle();
    }
    return walk;
}

// Compares the target's centre with the top and bottom edges of the start, so a slightly offset
// neighbour in a row still counts as sideways. For a start spanning y 100 to 148, a centre at 90
// gives Up, 160 gives Down, and 130 leaves it to the x centres, where equal ones give Right.
int arrowTowards(const QQuickItem *from, const QQuickItem *to)
{
    const QRectF a = TvDirectionalFocus::sceneRect(from);
    const QRectF b = TvDirectionalFocus::sceneRect(to);
    if (b.center().y() < a.top())
        return Qt::Key_Up;
    if (b.center().y() > a.bottom())
        return Qt::Key_Down;
    return b.center().x() < a.center().x() ? Qt::Key_Left : Qt::Key_Right;
}

} // namespace TestSupport
