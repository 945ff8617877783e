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

namespace {

// A modal dialog or sheet is open and `item` lies outside it: the touch that reaches the item
// went through the dialog (pointer handlers below a modal popup still see its touches).
bool tvFocusCoveredByModalPopup(const QQuickItem *item)
{
    QQuickWindow *window = item->window();
    if (!window)
        return false;
    const auto layers = window->contentItem()->childItems();
    for (const QQuickItem *layer : layers) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        const auto popups = layer->childItems();
        for (const QQuickItem *popupItem : popups) {
            const QObject *popup = popupItem->parent();
            if (popupItem->isVisible() && popup && popup->property("modal").toBool() && !popupItem->isAncestorOf(item))
                return true;
        }
    }
    return false;
}

} // namespace

void TvFocusItem::tap()
{
    if (!isEnabled() || tvFocusCoveredByModalPopup(this))
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TvFocusItem::tapped)))
        emit tapped();
    else
        emit pressed();
}

void TvFocusItem::longPress()
{
    if (isEnabled() && !tvFocusCoveredByModalPopup(this))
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
    else if (change == ItemActiveFocusHasChanged) {
        if (!hasActiveFocus())
            m_activationKeyDown = 0;
        updateFocused();
    } else if (change == ItemEnabledHasChanged)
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
        m_activationKeyDown = event->key();
        activate();
        event->accept();
        return;
    }
    // The element's own shortcut table: activation keys on down and repeat, no modifier held.
    // A repeat counts only when this element had the key's press: a key held since before focus
    // arrived (the OK that opened a sheet) does not press what it lands on.
    if ((key->kind == TvKeyKind::Down || key->kind == TvKeyKind::Repeat) && !key->modifierHeld
        && TvRemoteKeyMatcher::isShortcutActivationKey(key->logicalKey)) {
        if (key->kind == TvKeyKind::Repeat && m_activationKeyDown != event->key()) {
            event->accept();
            return;
        }
        m_activationKeyDown = event->key();
        activate();
        event->accept();
        return;
    }
    event->ignore();
}

void TvFocusItem::keyReleaseEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() && event->key() == m_activationKeyDown)
        m_activationKeyDown = 0;
    event->ignore();
}

#include "moc_tv_focus_item.cpp"
