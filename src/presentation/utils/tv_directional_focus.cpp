/*
 * Moves the active focus between Quick items by direction, judging them by their rectangles in the
 * scene. focusBoundary finds the container that limits a search, and moveFocus lists the focus
 * stops below it, maps them to scene rectangles and lets the geometric functions pick one. With a
 * current stop the nearest one in the direction wins; without one the move enters from the side it
 * starts at. Nothing is remembered between calls, so the tree and its geometry are read afresh for
 * each move.
 */
#include "presentation/utils/tv_directional_focus.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <limits>

namespace TvDirectionalFocus {

namespace {

// Slack in scene units: it lets nearly aligned edges count as aligned, and it is also the least
// centre offset that gives nested stops a direction.
constexpr qreal kEdgeTolerance = 0.5;

bool vertical(TvDirection direction) { return direction == TvDirection::Up || direction == TvDirection::Down; }

// One rectangle holds the other: a stop inside a stop (a field's button) or the stop around it.
bool nested(const QRectF &from, const QRectF &c)
{
    const QRectF a = from.adjusted(-kEdgeTolerance, -kEdgeTolerance, kEdgeTolerance, kEdgeTolerance);
    const QRectF b = c.adjusted(-kEdgeTolerance, -kEdgeTolerance, kEdgeTolerance, kEdgeTolerance);
    // Equal rectangles count as nested too, as does a button that sticks out of its field by 0.3.
    return a.contains(c) || b.contains(from);
}

// How far the centre of `c` lies past the centre of `from` in the direction.
qreal centreAdvance(const QRectF &from, const QRectF &c, TvDirection direction)
{
    switch (direction) {
    case TvDirection::Up: return from.center().y() - c.center().y();
    case TvDirection::Down: return c.center().y() - from.center().y();
    case TvDirection::Left: return from.center().x() - c.center().x();
    case TvDirection::Right: return c.center().x() - from.center().x();
    case TvDirection::None: break;
    }
    return 0;
}

// A separate stop must have its centre past the edge being left and must also reach beyond that
// edge. Going down from a stop at y 0..40, one at 30..70 qualifies, since its centre 50 is past
// 39.5, but one at 10..60 with its centre at 35 does not.
bool liesInDirection(const QRectF &from, const QRectF &c, TvDirection direction)
{
    // Nested stops share their edges' span: compare the centres instead.
    if (nested(from, c))
        return centreAdvance(from, c, direction) > kEdgeTolerance;
    const QPointF centre = c.center();
    switch (direction) {
    case TvDirection::Up: return centre.y() < from.top() + kEdgeTolerance && c.top() < from.top();
    case TvDirection::Down: return centre.y() > from.bottom() - kEdgeTolerance && c.bottom() > from.bottom();
    case TvDirection::Left: return centre.x() < from.left() + kEdgeTolerance && c.left() < from.left();
    case TvDirection::Right: return centre.x() > from.right() - kEdgeTolerance && c.right() > from.right();
    case TvDirection::None: break;
    }
    return false;
}

// Gap between the facing edges along the direction (0 when they overlap).
qreal edgeGap(const QRectF &from, const QRectF &c, TvDirection direction)
{
    switch (direction) {
    case TvDirection::Up: return std::max<qreal>(0, from.top() - c.bottom());
    case TvDirection::Down: return std::max<qreal>(0, c.top() - from.bottom());
    case TvDirection::Left: return std::max<qreal>(0, from.left() - c.right());
    case TvDirection::Right: return std::max<qreal>(0, c.left() - from.right());
    case TvDirection::None: break;
    }
    return 0;
}

// Tells whether both share a column for a vertical move, or a row for a horizontal one. The
// comparisons are strict, so stops that only touch at an edge do not overlap.
bool overlapsAcross(const QRectF &from, const QRectF &c, TvDirection direction)
{
    if (vertical(direction))
        return c.left() < from.right() && c.right() > from.left();
    return c.top() < from.bottom() && c.bottom() > from.top();
}

qreal acrossDistance(const QRectF &from, const QRectF &c, TvDirection direction)
{
    return vertical(direction) ? std::abs(c.center().x() - from.center().x())
                               : std::abs(c.center().y() - from.center().y());
}

} // namespace

// Returns the index of the best candidate, or -1 when none lies in the direction. Sharing the row
// or column outranks distance: going right, an aligned stop 300 away beats a diagonal one whose
// gap of 30 and offset of 40 give a distance of 50. Full ties keep the earlier candidate.
int nearestInDirection(const QRectF &from, const QList<QRectF> &candidates, TvDirection direction)
{
    if (direction == TvDirection::None)
        return -1;
    int best = -1;
    bool bestInBand = false;
    qreal bestPrimary = std::numeric_limits<qreal>::max();
    qreal bestSecondary = std::numeric_limits<qreal>::max();
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF &c = candidates[i];
        if (!liesInDirection(from, c, direction))
            continue;
        const bool inBand = overlapsAcross(from, c, direction);
        qreal primary = 0;
        qreal secondary = 0;
        // Nested rectangles have practically no edge gap, which would put them ahead of real
        // neighbours, so the distance between centres counts. Going right from a field at x
        // 0..200, its button at 160..200 scores 180 - 100 = 80.
        if (nested(from, c)) {
            primary = centreAdvance(from, c, direction);
            secondary = acrossDistance(from, c, direction);
        } else if (inBand) {
            primary = edgeGap(from, c, direction);
            secondary = acrossDistance(from, c, direction);
        } else {
            const qreal gap = edgeGap(from, c, direction);
            const qreal across = acrossDistance(from, c, direction);
            primary = std::hypot(gap, across);
            secondary = across;
        }
        const bool better = (inBand && !bestInBand)
                            || (inBand == bestInBand
                                && (primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary)));
        if (best < 0 || better) {
            best = i;
            bestInBand = inBand;
            bestPrimary = primary;
            bestSecondary = secondary;
        }
    }
    return best;
}

// Picks the entry point when no stop has the focus: Down starts at the topmost stop, Up at the
// bottommost, Right at the leftmost and Left at the rightmost. Ties go to the left for vertical
// moves and to the top for horizontal ones; an empty list gives -1.
int firstInDirection(const QList<QRectF> &candidates, TvDirection direction)
{
    int best = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        if (best < 0) {
            best = i;
            continue;
        }
        const QRectF &c = candidates[i];
        const QRectF &b = candidates[best];
        bool better = false;
        switch (direction) {
        case TvDirection::Down: better = c.top() < b.top() || (c.top() == b.top() && c.left() < b.left()); break;
        case TvDirection::Up:
            better = c.bottom() > b.bottom() || (c.bottom() == b.bottom() && c.left() < b.left());
            break;
        case TvDirection::Right: better = c.left() < b.left() || (c.left() == b.left() && c.top() < b.top()); break;
        case TvDirection::Left: better = c.right() > b.right() || (c.right() == b.right() && c.top() < b.top()); break;
        case TvDirection::None: return -1;
        }
        if (better)
            best = i;
    }
    return best;
}

// The search begins with the item itself, so an item that is a boundary is its own answer. A
// missing tvFocusBoundary property reads as false, and a null item yields the fallback.
QQuickItem *focusBoundary(QQuickItem *item, QQuickItem *fallback)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (it->inherits("AppRoutePage") || it->inherits("QQuickPopupItem") || it->property("tvFocusBoundary").toBool())
            return it;
    }
    return fallback;
}

namespace {

void collectStops(QQuickItem *item, QList<QQuickItem *> &stops)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        // Skipping a hidden or disabled child leaves out its whole subtree.
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab())
            stops.append(child);
        // Stops are searched as well, so a button inside a focusable field is listed after that
        // field. This parent-first order is what moveFocus steps through in its fallback.
        collectStops(child, stops);
    }
}

} // namespace

QList<QQuickItem *> focusStops(QQuickItem *boundary)
{
    QList<QQuickItem *> stops;
    if (boundary)
        collectStops(boundary, stops);
    return stops;
}

QRectF sceneRect(const QQuickItem *item)
{
    const QRectF local(item->position(), item->size());
    // Position and size are in the parent's coordinates, hence the mapping through the parent. The
    // item's own scale or rotation is thereby left out, while those of its ancestors count.
    if (const QQuickItem *parent = item->parentItem())
        return parent->mapRectToScene(local);
    return local;
}

// Returns true once a target has been given the focus; on false the focus is left as it was.
bool moveFocus(QQuickItem *boundary, QQuickItem *focused, TvDirection direction, bool fallback)
{
    if (!boundary || direction == TvDirection::None)
        return false;
    QList<QQuickItem *> stops = focusStops(boundary);
    // The focused stop is the focused item or the stop that holds it.
    QQuickItem *current = nullptr;
    // Walking upwards finds the innermost stop first. Focus outside the boundary, or on no stop,
    // leaves current null, and the move then enters the boundary afresh.
    for (QQuickItem *it = focused; it && it != boundary; it = it->parentItem()) {
        if (stops.contains(it)) {
            current = it;
            break;
        }
    }
    // Both lists grow together, so an index found in rects also names the item in others.
    QList<QRectF> rects;
    QList<QQuickItem *> others;
    for (QQuickItem *stop : std::as_const(stops)) {
        if (stop == current)
            continue;
        others.append(stop);
        rects.append(sceneRect(stop));
    }
    if (others.isEmpty())
        return false;
    QQuickItem *target = nullptr;
    if (!current) {
        const int index = firstInDirection(rects, direction);
        target = index >= 0 ? others[index] : nullptr;
    } else {
        const int index = nearestInDirection(sceneRect(current), rects, direction);
        if (index >= 0) {
            target = others[index];
        } else if (fallback) {
            // The step uses stops, not others, because the current stop's own place is needed. It
            // does not wrap: Up or Left from the first stop finds no target.
            const qsizetype at = stops.indexOf(current);
            const bool forward = direction == TvDirection::Down || direction == TvDirection::Right;
            const qsizetype next = forward ? at + 1 : at - 1;
            if (next >= 0 && next < stops.size())
                target = stops[next];
        }
    }
    if (!target)
        return false;
    // Qt Quick Controls turn on visualFocus for tab and backtab reasons, so the target shows its
    // key-focus highlight.
    target->forceActiveFocus(direction == TvDirection::Up || direction == TvDirection::Left ? Qt::BacktabFocusReason
                                                                                            : Qt::TabFocusReason);
    return true;
}

} // namespace TvDirectionalFocus

// Gives the focus back to the item that had it before the popup, but only if it is now nowhere, on
// the window's root item or still inside the popup's content. Focus that has already moved
// elsewhere is left alone. The window must not be null, whereas a null earlier item means nothing
// is restored.
void TvDirectionalFocus::restoreFocusAfterPopup(QQuickWindow *window, QQuickItem *before, QQuickItem *content)
{
    QQuickItem *now = window->activeFocusItem();
    bool stranded = !now || now == window->contentItem();
    for (QQuickItem *it = now; it && !stranded; it = it->parentItem())
        stranded = it == content;
    if (before && stranded)
        before->forceActiveFocus(Qt::OtherFocusReason);
}
