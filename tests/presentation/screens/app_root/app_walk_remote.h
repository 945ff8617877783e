#pragma once

// Driving the whole application as a remote does: arrows towards an item by geometry, OK and
// the on-screen keyboard. Over AppWalk::Fixture.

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

// Moves focus to `target` with arrow keys only, towards it by geometry.
inline bool arrowTo(Fixture &app, QQuickItem *target, int budget = 24)
{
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
        const bool vertical = !sameRow && (sameColumn || std::abs(dy) > std::abs(dx));
        app.arrow(vertical ? (dy > 0 ? Qt::Key_Down : Qt::Key_Up) : (dx > 0 ? Qt::Key_Right : Qt::Key_Left));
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

inline bool pressKey(Fixture &app, QQuickItem *key)
{
    if (!arrowTo(app, key, 40))
        return false;
    app.key(Qt::Key_Return);
    return true;
}

// Types `text` on the open on-screen keyboard with arrows and OK, switching between the letter
// and symbol layouts as needed.
inline bool typeOnScreen(Fixture &app, const QString &text)
{
    for (const QChar c : text) {
        const QString label = c == QLatin1Char(' ') ? QStringLiteral("Space") : QString(c);
        QQuickItem *key = keyLabelled(app, label);
        if (!key) {
            QQuickItem *toggle = keyLabelled(app, QStringLiteral("#+="));
            if (!toggle)
                toggle = keyLabelled(app, QStringLiteral("ABC"));
            if (!toggle || !pressKey(app, toggle))
                return false;
            key = keyLabelled(app, label);
        }
        if (!key || !pressKey(app, key))
            return false;
    }
    return true;
}

inline bool pressDone(Fixture &app)
{
    QQuickItem *done = keyLabelled(app, QStringLiteral("Done"), QStringLiteral("check"));
    return done && pressKey(app, done);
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

} // namespace AppWalk
