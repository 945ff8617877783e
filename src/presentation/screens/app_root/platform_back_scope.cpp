#include "presentation/screens/app_root/platform_back_scope.h"

#include "presentation/navigation/app_navigator.h"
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

namespace {

// The first visible navigator in the visual tree below `item`, not looking inside it.
AppNavigator *firstNavigatorBelow(QQuickItem *item)
{
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible())
            continue;
        if (auto *navigator = qobject_cast<AppNavigator *>(child))
            return navigator;
        if (AppNavigator *found = firstNavigatorBelow(child))
            return found;
    }
    return nullptr;
}

} // namespace

AppNavigator *PlatformBackScope::innermostNavigator(QQuickItem *under)
{
    AppNavigator *found = under ? firstNavigatorBelow(under) : nullptr;
    while (found && found->currentPage()) {
        AppNavigator *inner = firstNavigatorBelow(found->currentPage());
        if (!inner)
            break;
        found = inner;
    }
    return found;
}

bool PlatformBackScope::goBack()
{
    QQuickItem *focused = window() ? window()->activeFocusItem() : nullptr;
    if (focused && focused != this && isAncestorOf(focused) && TvShortcutScope::dispatchBackRoute(focused))
        return true;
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
    const bool back = event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape;
    if (!m_active || !back || event->isAutoRepeat() || event->modifiers() != Qt::NoModifier
        || TvShortcutScope::isTextInputFocused(window() ? window()->activeFocusItem() : nullptr)) {
        event->ignore();
        return;
    }
    goBack();
    event->accept();
}

#include "moc_platform_back_scope.cpp"
