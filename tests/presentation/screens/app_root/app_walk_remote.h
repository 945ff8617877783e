#pragma once

// Driving the whole application as a remote does (arrows towards an item by geometry, OK and
// the on-screen keyboard) and by touch. Over AppWalk::Fixture.

#include "app_walk_fixture.h"

#include <QPointF>
#include <QQuickItem>
#include <QRectF>

#include <chrono>
#include <cmath>

namespace AppWalk {

inline QPointF centreOf(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

inline QString fieldText(Fixture &app, const QString &name)
{
    QQuickItem *field = app.item(name);
    return field ? field->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

// The named item that holds active focus (the nearest named ancestor of the focus item).
inline QQuickItem *focusedNamed(Fixture &app)
{
    for (QQuickItem *it = app.window()->activeFocusItem(); it; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            return it;
    }
    return nullptr;
}

// Moves focus to `target` with arrow keys only, towards it by geometry; when a key along one
// axis leads nowhere (nothing enabled that way), the next goes along the other.
inline bool arrowTo(Fixture &app, QQuickItem *target, int budget = 24)
{
    QQuickItem *stuckAt = nullptr;
    for (int i = 0; i < budget; ++i) {
        QQuickItem *now = focusedNamed(app);
        if (!now)
            return false;
        if (now == target)
            return true;
        const QPointF from = centreOf(now);
        const QPointF to = centreOf(target);
        const double dx = to.x() - from.x();
        const double dy = to.y() - from.y();
        // Along a shared row or column; diagonally, along the longer way first.
        const QRectF a = now->mapRectToScene(QRectF(0, 0, now->width(), now->height()));
        const QRectF b = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        const bool sameRow = a.top() < b.bottom() && b.top() < a.bottom();
        const bool sameColumn = a.left() < b.right() && b.left() < a.right();
        bool vertical = !sameRow && (sameColumn || std::abs(dy) > std::abs(dx));
        if (now == stuckAt && !sameRow && !sameColumn)
            vertical = !vertical;
        app.arrow(vertical ? (dy > 0 ? Qt::Key_Down : Qt::Key_Up) : (dx > 0 ? Qt::Key_Right : Qt::Key_Left));
        stuckAt = focusedNamed(app) == now ? now : nullptr;
    }
    return focusedNamed(app) == target;
}

inline bool arrowTo(Fixture &app, const QString &name, int budget = 24)
{
    QQuickItem *target = app.item(name);
    return target && arrowTo(app, target, budget);
}

// The on-screen key showing `label` (or with the icon `icon`), if the layout shows one.
inline QQuickItem *keyLabelled(Fixture &app, const QString &label, const QString &icon = {})
{
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 14; ++column) {
            QQuickItem *key = app.item(QStringLiteral("key_%1_%2").arg(row).arg(column));
            if (!key || !key->isVisible())
                continue;
            if (key->property("label").toString() == label
                || (!icon.isEmpty() && key->property("iconName").toString() == icon))
                return key;
        }
    }
    return nullptr;
}

// How the keys of the on-screen keyboard are pressed: arrows and OK, or a finger's tap.
enum class Press { Remote, Touch };

inline bool pressKey(Fixture &app, QQuickItem *key, Press how = Press::Remote)
{
    if (how == Press::Touch) {
        app.click(key);
        return true;
    }
    if (!arrowTo(app, key, 40))
        return false;
    app.key(Qt::Key_Return);
    return true;
}

// Types `text` on the open on-screen keyboard with arrows and OK, switching between the letter
// and symbol layouts, and from Arabic letters to English ones, as needed.
inline bool typeOnScreen(Fixture &app, const QString &text, Press how = Press::Remote)
{
    for (const QChar c : text) {
        const QString label = c == QLatin1Char(' ') ? QStringLiteral("Space") : QString(c);
        QQuickItem *key = keyLabelled(app, label);
        // A Latin letter on the Arabic letters: the language key first.
        QQuickItem *language = key || !c.isLetter() ? nullptr : keyLabelled(app, QStringLiteral("EN/AR"));
        if (language && pressKey(app, language, how))
            key = keyLabelled(app, label);
        if (!key) {
            QQuickItem *toggle = keyLabelled(app, QStringLiteral("#+="));
            if (!toggle)
                toggle = keyLabelled(app, QStringLiteral("ABC"));
            if (!toggle || !pressKey(app, toggle, how))
                return false;
            key = keyLabelled(app, label);
        }
        if (!key || !pressKey(app, key, how))
            return false;
    }
    return true;
}

inline bool pressDone(Fixture &app, Press how = Press::Remote)
{
    QQuickItem *done = keyLabelled(app, QStringLiteral("Done"), QStringLiteral("check"));
    return done && pressKey(app, done, how);
}

// The count of titles the library grid shows, or -1 without a grid.
inline int libraryGridCount(Fixture &app)
{
    QQuickItem *grid = app.item(QStringLiteral("libraryGrid"));
    return grid ? grid->property("count").toInt() : -1;
}

// The library's search by the remote: the app bar's search button opens the box with the focus
// on it, OK there the on-screen keyboard; the query is typed and Done sends it.
inline bool searchByRemote(Fixture &app, const QString &query)
{
    using namespace std::chrono_literals;
    if (!app.runUntil([&] { return app.shows(QStringLiteral("librarySearchToggle")); }, 20s)
        || !arrowTo(app, QStringLiteral("librarySearchToggle"), 40))
        return false;
    app.key(Qt::Key_Return);
    if (!app.runUntil([&] { return app.focusedName() == QStringLiteral("librarySearchBox"); }, 5s))
        return false;
    app.key(Qt::Key_Return);
    return app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s)
           && typeOnScreen(app, query) && pressDone(app);
}

// Active focus lies on the named item or inside it.
inline bool isFocusedIn(Fixture &app, const QString &name)
{
    QQuickItem *target = app.item(name);
    for (QQuickItem *it = app.window()->activeFocusItem(); it; it = it->parentItem()) {
        if (it == target)
            return true;
    }
    return false;
}

// The launcher shows and its synchronisation ends (no request is left in flight).
inline bool reachesLauncher(Fixture &app)
{
    using namespace std::chrono_literals;
    return app.runUntil([&] { return app.item(QStringLiteral("startupLauncherScreen")); }, 30s)
           && app.runUntil([&] { return app.focusedName() == QStringLiteral("startup_section_0"); }, 60s);
}

// Replaces a mobile field's text the way a user does: tap, select all, type.
inline void fill(Fixture &app, const QString &name, const QString &text)
{
    app.click(app.item(name));
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(app.window(), Qt::Key_Delete);
    for (const QChar c : text)
        QTest::keyClick(app.window(), c.toLatin1());
    app.run(std::chrono::milliseconds(100));
}

// A finger held on the item for `held`, in real time as well (the toolkit's press-and-hold
// runs on real time).
inline void longPress(Fixture &app, QQuickItem *target, std::chrono::milliseconds held = std::chrono::milliseconds(1500))
{
    const QPoint centre = centreOf(target).toPoint();
    QTest::mousePress(app.window(), Qt::LeftButton, Qt::NoModifier, centre);
    (void)app.runRealTime([] { return false; }, held);
    QTest::mouseRelease(app.window(), Qt::LeftButton, Qt::NoModifier, centre);
    app.run(std::chrono::milliseconds(300));
}

// Scrolls the nearest flickable around `target` until the item stands inside the window, as a
// finger's flick would.
inline void scrollIntoView(Fixture &app, QQuickItem *target)
{
    const QRectF window(QPointF(0, 0), QSizeF(app.window()->size()));
    for (QQuickItem *it = target->parentItem(); it; it = it->parentItem()) {
        if (!it->inherits("QQuickFlickable"))
            continue;
        const QRectF box = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        const QRectF view = it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).intersected(window);
        if (view.contains(box))
            return;
        const double dx = box.left() < view.left() ? box.left() - view.left()
                          : box.right() > view.right() ? box.right() - view.right() : 0;
        const double dy = box.top() < view.top() ? box.top() - view.top()
                          : box.bottom() > view.bottom() ? box.bottom() - view.bottom() : 0;
        it->setProperty("contentX", it->property("contentX").toDouble() + dx);
        it->setProperty("contentY", it->property("contentY").toDouble() + dy);
        app.run(std::chrono::milliseconds(300));
    }
}

// The visible delegate under `list` whose `property` reads `value`.
inline QQuickItem *rowOf(QQuickItem *list, const char *property, const QString &value)
{
    if (!list)
        return nullptr;
    const auto children = list->childItems();
    for (QQuickItem *child : children) {
        if (child->isVisible() && child->property(property).toString() == value)
            return child;
        if (QQuickItem *found = rowOf(child, property, value))
            return found;
    }
    return nullptr;
}

} // namespace AppWalk
