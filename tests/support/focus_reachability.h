#pragma once

// Walks every arrow from every focus stop of the page or dialog that holds focus, by real key
// events, and reports the visible, enabled stops that no arrow reached. A screen's test brings
// the window to the screen, then asks for the walk.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace TestSupport {

struct FocusWalk {
    // Every stop on screen in the page or dialog, reached or not (names as describeStop()).
    QStringList stops;
    QStringList reached;
    QStringList unreached;
    // "from --key--> to" for every arrow pressed, for the failure message.
    QStringList moves;

    [[nodiscard]] bool complete() const { return unreached.isEmpty() && !reached.isEmpty(); }
    [[nodiscard]] QString report() const;
};

// The stop's object name, or the names of its nearest named ancestor and its type and place.
[[nodiscard]] QString describeStop(const QQuickItem *stop);

// The visible, enabled focus stops inside the page or dialog that holds the focused item, which
// lie at least partly inside the window and are not fully transparent.
[[nodiscard]] QList<QQuickItem *> stopsOnScreen(QQuickWindow *window);

// Starting from the focused stop (none: every stop counts as unreached), presses each arrow from every stop reached so far (returning
// to a stop by giving it focus again) and collects what the arrows reach. `settle` runs after
// each key (event loop, virtual time). Stops in other pages or dialogs that an arrow reaches
// end that branch (the walk stays inside its page). Focus is put back on the starting stop.
FocusWalk walkArrows(QQuickWindow *window, const std::function<void()> &settle);

// The arrow a remote user presses on `from` to go towards `to`, by their places on screen: up or
// down while `to` lies above or below, else left or right.
[[nodiscard]] int arrowTowards(const QQuickItem *from, const QQuickItem *to);

} // namespace TestSupport
