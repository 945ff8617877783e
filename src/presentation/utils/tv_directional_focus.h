#pragma once

// Directional focus over scene rectangles: the nearest focus stop in the pressed direction inside
// the current page or dialog, and the next or previous stop in traversal order. The geometry is
// pure, so it is tested without pixels; the item walk uses the items' scene rectangles.

#include "presentation/utils/tv_remote_key_matcher.h"

#include <QList>
#include <QRectF>

class QQuickWindow;

class QQuickItem;

namespace TvDirectionalFocus {

// Index of the candidate nearest to `from` in the direction, -1 when none lies that way. A
// candidate lies that way when its centre is past the edge of `from` on that side; among those,
// candidates overlapping `from` across the direction come first, nearest by the gap between the
// facing edges, then by the distance of the centres across; otherwise the nearest by distance.
// A candidate inside `from`, or around it (a stop inside a stop), lies that way when its centre
// is past the centre of `from`; it counts as overlapping, by the distance of the centres.
[[nodiscard]] int nearestInDirection(const QRectF &from, const QList<QRectF> &candidates, TvDirection direction);
// With nothing focused: the candidate first met when entering the set in that direction (the
// topmost for down, the bottommost for up, the leftmost for right, the rightmost for left).
[[nodiscard]] int firstInDirection(const QList<QRectF> &candidates, TvDirection direction);

// The page or dialog that holds the item: the nearest navigator page, popup or item marked with
// the `tvFocusBoundary` property; `fallback` when there is none.
[[nodiscard]] QQuickItem *focusBoundary(QQuickItem *item, QQuickItem *fallback);
// Visible, enabled items that take focus by keys (activeFocusOnTab), in tree order.
[[nodiscard]] QList<QQuickItem *> focusStops(QQuickItem *boundary);
// The item's rectangle in scene coordinates, without its own scale (a focused element that
// grows must not change where its neighbours are).
[[nodiscard]] QRectF sceneRect(const QQuickItem *item);

// Moves focus from `focused` (null: nothing focused) within `boundary`. Without a stop in the
// direction, `fallback` moves to the next stop (down, right) or the previous one (up, left),
// without wrapping. True when focus moved.
bool moveFocus(QQuickItem *boundary, QQuickItem *focused, TvDirection direction, bool fallback);

// After a popup closed: focus goes back to `before`, unless the caller moved it elsewhere meanwhile
// (it is left on nothing, on the window's content item or inside the popup's `content`).
void restoreFocusAfterPopup(QQuickWindow *window, QQuickItem *before, QQuickItem *content);

} // namespace TvDirectionalFocus
