#include "presentation/widgets/tv_shortcut_scope.h"

#include "presentation/navigation/app_navigator.h"
#include "presentation/utils/tv_directional_focus.h"
#include "presentation/widgets/tv_focus_item.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QQuickWindow>

TvShortcutScope::TvShortcutScope(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope);
}

TvShortcutScope::~TvShortcutScope()
{
    if (m_filteredWindow)
        m_filteredWindow->removeEventFilter(this);
}

void TvShortcutScope::setTvMode(bool tvMode)
{
    if (m_tvMode == tvMode)
        return;
    m_tvMode = tvMode;
    if (m_tvMode && isComponentComplete())
        setFocus(true);
    emit tvModeChanged();
}

void TvShortcutScope::componentComplete()
{
    QQuickItem::componentComplete();
    // Holds focus while nothing else has it, so keys reach the handler from the start.
    if (m_tvMode)
        setFocus(true);
    attachTo(window());
}

void TvShortcutScope::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        attachTo(value.window);
}

void TvShortcutScope::attachTo(QQuickWindow *window)
{
    if (window == m_filteredWindow)
        return;
    if (m_filteredWindow)
        m_filteredWindow->removeEventFilter(this);
    m_filteredWindow = window;
    if (window)
        window->installEventFilter(this);
}

QQuickItem *TvShortcutScope::focusedItem() const
{
    QQuickWindow *w = window();
    QQuickItem *focused = w ? w->activeFocusItem() : nullptr;
    if (!focused || focused == this || (w && focused == w->contentItem()))
        return nullptr;
    return focused;
}

void TvShortcutScope::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        event->accept();
    else
        event->ignore();
}

bool TvShortcutScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_filteredWindow || event->type() != QEvent::KeyPress || !m_tvMode)
        return false;
    // Keys from inside this scope reach keyPressEvent on their way up.
    QQuickItem *focused = focusedItem();
    if (!focused || isAncestorOf(focused))
        return false;
    // Focus lies in a dialog, outside this item. A popup accepts every key that reaches it, so
    // the keys are delivered here by hand: up the focus chain to the popup, then this scope's
    // handling, then the popup and what lies above it.
    QQuickItem *stop = m_filteredWindow->contentItem();
    for (QQuickItem *it = focused; it; it = it->parentItem()) {
        if (it->inherits("QQuickPopupItem")) {
            stop = it;
            break;
        }
    }
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    for (QQuickItem *it = focused; it; it = it->parentItem()) {
        if (it == stop && (handleKey(keyEvent) || platformBackInDialog(keyEvent, focused))) {
            keyEvent->accept();
            return true;
        }
        keyEvent->accept();
        QCoreApplication::sendEvent(it, keyEvent);
        if (keyEvent->isAccepted())
            return true;
    }
    return true;
}

bool TvShortcutScope::platformBackInDialog(QKeyEvent *event, QQuickItem *focused)
{
    // The platform's back handling sits around this scope, out of a popup's reach: a platform
    // back that nothing inside the dialog took closes it, as it would outside the TV interface.
    const auto key = TvKeyEvent::fromQt(*event);
    if (!key || key->kind != TvKeyKind::Down || isTextInputFocused(focused)
        || !TvRemoteKeyMatcher::isPlatformPopBackEvent(*key))
        return false;
    return dispatchBackRoute(focused);
}

bool TvShortcutScope::isTextInputFocused(const QQuickItem *focused)
{
    for (const QQuickItem *it = focused; it; it = it->parentItem()) {
        if ((it->inherits("QQuickTextInput") || it->inherits("QQuickTextEdit")) && !it->property("readOnly").toBool())
            return true;
    }
    return false;
}

namespace {

// The first visible navigator in the visual tree below `item`, not looking inside it.
AppNavigator *tvScopeFirstNavigatorBelow(QQuickItem *item)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible())
            continue;
        if (auto *navigator = qobject_cast<AppNavigator *>(child))
            return navigator;
        if (AppNavigator *found = tvScopeFirstNavigatorBelow(child))
            return found;
    }
    return nullptr;
}

} // namespace

AppNavigator *TvShortcutScope::innermostNavigator(QQuickItem *under)
{
    AppNavigator *found = under ? tvScopeFirstNavigatorBelow(under) : nullptr;
    while (found && found->currentPage()) {
        AppNavigator *inner = tvScopeFirstNavigatorBelow(found->currentPage());
        if (!inner)
            break;
        found = inner;
    }
    return found;
}

bool TvShortcutScope::dispatchBackRoute(QQuickItem *from)
{
    // Focus held by an item around navigators (a flow whose page has no focused element yet):
    // the page on screen decides, as if its own element had focus.
    if (from && !from->inherits("QQuickPopupItem") && !qobject_cast<AppNavigator *>(from)) {
        if (AppNavigator *inner = innermostNavigator(from)) {
            inner->maybePop();
            return true;
        }
    }
    for (QQuickItem *it = from; it; it = it->parentItem()) {
        if (auto *navigator = qobject_cast<AppNavigator *>(it)) {
            navigator->maybePop();
            return true;
        }
        if (it->inherits("QQuickPopupItem")) {
            // Dialogs and sheets sit above the navigators: back closes them.
            QObject *popup = it->parent();
            if (popup && popup->inherits("QQuickPopup"))
                QMetaObject::invokeMethod(popup, "close");
            return true;
        }
    }
    return false;
}

bool TvShortcutScope::invokeActivateAction(QQuickItem *focused)
{
    if (!focused || !focused->isEnabled())
        return false;
    if (auto *element = qobject_cast<TvFocusItem *>(focused)) {
        element->activate();
        return true;
    }
    // Buttons of the toolkit.
    const QMetaObject *meta = focused->metaObject();
    if (meta->indexOfMethod("click()") >= 0)
        return QMetaObject::invokeMethod(focused, "click");
    if (focused->inherits("QQuickAbstractButton") && meta->indexOfSignal("clicked()") >= 0)
        return QMetaObject::invokeMethod(focused, "clicked");
    return false;
}

bool TvShortcutScope::moveFocus(TvDirection direction, bool fallback)
{
    QQuickItem *focused = focusedItem();
    QQuickItem *boundary = TvDirectionalFocus::focusBoundary(focused, this);
    if (!focused) {
        // Nothing focused yet: the top page of the first navigator below, else the whole scope.
        const auto navigators = findChildren<AppNavigator *>();
        for (AppNavigator *navigator : navigators) {
            if (navigator->isVisible() && navigator->currentPage()) {
                boundary = navigator->currentPage()->parentItem();
                break;
            }
        }
    }
    return TvDirectionalFocus::moveFocus(boundary, focused, direction, fallback);
}

bool TvShortcutScope::handleKey(QKeyEvent *event)
{
    if (!m_tvMode)
        return false;
    const auto key = TvKeyEvent::fromQt(*event);
    if (!key)
        return false;
    QQuickItem *focused = focusedItem();
    const bool textFocused = isTextInputFocused(focused);

    if ((key->kind == TvKeyKind::Down || key->kind == TvKeyKind::Repeat) && !key->modifierHeld) {
        if (TvRemoteKeyMatcher::isShortcutActivationKey(key->logicalKey)) {
            if (!textFocused && invokeActivateAction(focused))
                return true;
        } else if (TvRemoteKeyMatcher::isArrowKey(key->logicalKey) && !textFocused) {
            moveFocus(TvRemoteKeyMatcher::directionForEvent(*key), false);
            return true;
        }
    }

    if (key->kind != TvKeyKind::Down || textFocused)
        return false;
    if (TvRemoteKeyMatcher::isPlatformPopBackEvent(*key))
        return false;
    if (TvRemoteKeyMatcher::isBackEvent(*key)) {
        if (!dispatchBackRoute(focused ? focused : this))
            dispatchBackRoute(parentItem());
        return true;
    }
    const TvDirection direction = TvRemoteKeyMatcher::directionForEvent(*key);
    if (direction != TvDirection::None) {
        moveFocus(direction, true);
        return true;
    }
    return TvRemoteKeyMatcher::isActivateEvent(*key);
}

#include "moc_tv_shortcut_scope.cpp"
