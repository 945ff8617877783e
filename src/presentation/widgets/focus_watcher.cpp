/*
 * Tracks whether the window's active focus item is this item or one of its descendants. A change
 * of scene moves the connection to the new window and recomputes the value, and the signal fires
 * only when the value differs.
 */
#include "presentation/widgets/focus_watcher.h"

#include <QQuickWindow>

FocusWatcher::FocusWatcher(QQuickItem *parent)
    : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
}

void FocusWatcher::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
}

void FocusWatcher::watchWindow(QQuickWindow *window)
{
    // Otherwise a former window's focus changes would still call update.
    disconnect(m_windowFocus);
    if (window)
        m_windowFocus = connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusWatcher::update);
    update();
}

void FocusWatcher::update()
{
    QQuickWindow *w = window();
    QQuickItem *focused = w ? w->activeFocusItem() : nullptr;
    const bool value = focused && (focused == this || isAncestorOf(focused));
    if (value == m_containsFocus)
        return;
    m_containsFocus = value;
    emit containsFocusChanged(value);
}

#include "moc_focus_watcher.cpp"
