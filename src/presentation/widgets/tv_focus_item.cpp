#include "presentation/widgets/tv_focus_item.h"

#include "presentation/utils/tv_remote_key_matcher.h"

#include <QKeyEvent>
#include <QQuickWindow>

TvFocusItem::TvFocusItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void TvFocusItem::setAutofocus(bool autofocus)
{
    if (m_autofocus == autofocus)
        return;
    m_autofocus = autofocus;
    emit autofocusChanged();
}

void TvFocusItem::tap()
{
    if (!isEnabled())
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TvFocusItem::tapped)))
        emit tapped();
    else
        emit pressed();
}

void TvFocusItem::longPress()
{
    if (isEnabled())
        emit longPressed();
}

void TvFocusItem::activate()
{
    if (!isEnabled())
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TvFocusItem::activated)))
        emit activated();
    else
        tap();
}

void TvFocusItem::componentComplete()
{
    QQuickItem::componentComplete();
    watchWindow(window());
    if (m_autofocus) {
        // After the rest of the page is complete, so an earlier focused element wins.
        QMetaObject::invokeMethod(this, &TvFocusItem::takeAutofocusIfFree, Qt::QueuedConnection);
    }
}

void TvFocusItem::takeAutofocusIfFree()
{
    QQuickWindow *w = window();
    if (!w || !m_autofocus || !isEnabled() || !isVisible())
        return;
    QQuickItem *focused = w->activeFocusItem();
    const bool taken =
        focused && focused != w->contentItem() && (focused->activeFocusOnTab() || qobject_cast<TvFocusItem *>(focused));
    if (!taken)
        forceActiveFocus(Qt::OtherFocusReason);
}

void TvFocusItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
    else if (change == ItemActiveFocusHasChanged)
        updateFocused();
    else if (change == ItemEnabledHasChanged)
        setActiveFocusOnTab(isEnabled());
}

void TvFocusItem::watchWindow(QQuickWindow *window)
{
    disconnect(m_windowFocus);
    if (window)
        m_windowFocus = connect(window, &QQuickWindow::activeFocusItemChanged, this, &TvFocusItem::updateFocused);
    updateFocused();
}

void TvFocusItem::updateFocused()
{
    QQuickWindow *w = window();
    QQuickItem *focused = w ? w->activeFocusItem() : nullptr;
    const bool value = focused && (focused == this || isAncestorOf(focused));
    if (value == m_tvFocused)
        return;
    m_tvFocused = value;
    emit tvFocusedChanged(value);
}

void TvFocusItem::keyPressEvent(QKeyEvent *event)
{
    const auto key = TvKeyEvent::fromQt(*event);
    if (!key || !isEnabled()) {
        event->ignore();
        return;
    }
    if (key->kind == TvKeyKind::Down && TvRemoteKeyMatcher::isActivateEvent(*key)) {
        activate();
        event->accept();
        return;
    }
    // The element's own shortcut table: activation keys on down and repeat, no modifier held.
    if ((key->kind == TvKeyKind::Down || key->kind == TvKeyKind::Repeat) && !key->modifierHeld
        && TvRemoteKeyMatcher::isShortcutActivationKey(key->logicalKey)) {
        activate();
        event->accept();
        return;
    }
    event->ignore();
}

void TvFocusItem::keyReleaseEvent(QKeyEvent *event) { event->ignore(); }

#include "moc_tv_focus_item.cpp"
