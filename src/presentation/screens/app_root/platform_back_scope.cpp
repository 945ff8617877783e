/*
 * Turns a back key press into one step back. keyPressEvent() filters the key, then goBack() tries
 * the focused item inside this scope, a focused popup and the innermost navigator, in that order.
 * Filtered-out keys are ignored, so Qt offers them to the parent item.
 */
#include "presentation/screens/app_root/platform_back_scope.h"

#include "presentation/navigation/app_navigator.h"
#include "presentation/utils/tv_key_event.h"
#include "presentation/utils/tv_remote_key_matcher.h"
#include "presentation/widgets/tv_shortcut_scope.h"

#include <QKeyEvent>
#include <QQuickWindow>

PlatformBackScope::PlatformBackScope(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope);
}

void PlatformBackScope::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

AppNavigator *PlatformBackScope::innermostNavigator(QQuickItem *under)
{
    return TvShortcutScope::innermostNavigator(under);
}

bool PlatformBackScope::goBack()
{
    QQuickItem *focused = window() ? window()->activeFocusItem() : nullptr;
    if (focused && focused != this && isAncestorOf(focused) && TvShortcutScope::dispatchBackRoute(focused))
        return true;
    // A popup sits in the window's overlay, outside this scope's children, so it is recognised by
    // class name. Its answer is final: the navigator beneath an open dialog is not popped.
    if (focused && focused->inherits("QQuickPopupItem"))
        return TvShortcutScope::dispatchBackRoute(focused);
    if (AppNavigator *navigator = innermostNavigator(this)) {
        navigator->maybePop();
        return true;
    }
    return false;
}

void PlatformBackScope::keyPressEvent(QKeyEvent *event)
{
    // Escape reaches this scope only outside the TV interface (the TV key handling consumes it).
    const auto key = TvKeyEvent::fromQt(*event);
    const bool back = event->key() == Qt::Key_Escape || (key && TvRemoteKeyMatcher::isPlatformPopBackEvent(*key));
    if (!m_active || !back || event->isAutoRepeat() || event->modifiers() != Qt::NoModifier
        || TvShortcutScope::isTextInputFocused(window() ? window()->activeFocusItem() : nullptr)) {
        event->ignore();
        return;
    }
    goBack();
    // Accepted even when goBack() found nothing to do, so the key travels no further.
    event->accept();
}

#include "moc_platform_back_scope.cpp"
