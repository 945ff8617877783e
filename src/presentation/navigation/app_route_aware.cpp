/*
 * Finds the page route that encloses a QML item by walking up its visual parents, subscribes the
 * item to an observer for that route, and turns the observer's calls into signals for the screen.
 * Resolving waits until the component is complete and is repeated when the parent or scene
 * changes. The observer actually subscribed to is remembered apart from the observer property, so
 * unsubscribing reaches the right one after the property changed.
 */
#include "presentation/navigation/app_route_aware.h"

#include "platform/log/debug_log.h"
#include "presentation/navigation/app_navigator.h"

AppRouteAware::AppRouteAware(QQuickItem *parent)
    : QQuickItem(parent)
{}

AppRouteAware::~AppRouteAware() { unsubscribe(); }

void AppRouteAware::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

// A custom observer that is null is returned as null, so setting null turns notifications off
// instead of going back to the shared observer.
AppRouteObserver *AppRouteAware::observer() const { return m_customObserver ? m_observer.data() : &appRouteObserver(); }

void AppRouteAware::setObserver(AppRouteObserver *observer)
{
    if (m_customObserver && m_observer == observer)
        return;
    // This also clears m_route, without which resolveRoute would take the same page for already
    // subscribed and skip the new observer.
    unsubscribe();
    m_customObserver = true;
    m_observer = observer;
    emit observerChanged();
    if (isComponentComplete())
        resolveRoute();
}

void AppRouteAware::componentComplete()
{
    QQuickItem::componentComplete();
    resolveRoute();
}

void AppRouteAware::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if ((change == ItemParentHasChanged || change == ItemSceneChange) && isComponentComplete())
        resolveRoute();
}

void AppRouteAware::resolveRoute()
{
    AppRoute *route = nullptr;
    for (QQuickItem *it = parentItem(); it; it = it->parentItem()) {
        if (auto *page = qobject_cast<AppRoutePage *>(it)) {
            route = page->route();
            break;
        }
    }
    // Returning for the same route avoids a second didPush when the item merely moves within its
    // page.
    if (!route || route == m_route)
        return;
    unsubscribe();
    m_route = route;
    emit routeChanged();
    if (AppRouteObserver *target = observer()) {
        // Stored before subscribing, because subscribe calls didPush at once and a routeVisible
        // handler may already lead back to unsubscribe.
        m_subscribedObserver = target;
        target->subscribe(this, route);
    }
}

void AppRouteAware::unsubscribe()
{
    if (m_subscribedObserver)
        m_subscribedObserver->unsubscribe(this);
    m_subscribedObserver = nullptr;
    m_route = nullptr;
}

void AppRouteAware::log(const char *notification) const
{
    logDebug(u"RouteAware", m_name + QLatin1Char(' ') + QLatin1String(notification));
}

void AppRouteAware::didPush()
{
    log("didPush");
    emit routeVisible();
}

void AppRouteAware::didPopNext()
{
    log("didPopNext");
    emit routeVisible();
}

void AppRouteAware::didPushNext()
{
    log("didPushNext");
    emit routeCovered();
}

void AppRouteAware::didPop() { log("didPop"); }

#include "moc_app_route_aware.cpp"
