/*
 * Keeps a list of subscribers for each route and passes a navigator's pushes and pops on to them.
 * A push reaches the subscribers of the route that gets covered; a pop reaches those of the
 * uncovered route first, then those of the popped one. A route's entry goes when the route is
 * destroyed, whereas subscribers are held as plain pointers and have to remove themselves.
 */
#include "presentation/navigation/app_route_observer.h"

#include "presentation/navigation/app_navigator.h"

#include <QJSEngine>
#include <QQmlEngine>

AppRouteObserver::AppRouteObserver(QObject *parent)
    : QObject(parent)
{}

AppRouteObserver::~AppRouteObserver() = default;

AppRouteObserver *AppRouteObserver::create(QQmlEngine *, QJSEngine *)
{
    AppRouteObserver *shared = &appRouteObserver();
    // Without C++ ownership the QML engine could delete an object that C++ still reaches through
    // appRouteObserver().
    QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
    return shared;
}

void AppRouteObserver::subscribe(RouteAware *subscriber, AppRoute *route)
{
    if (!subscriber || !route)
        return;
    // One connection per route is enough: unsubscribe empties a list but leaves its key, so a
    // later subscriber doesn't connect again.
    if (!m_subscribers.contains(route))
        connect(route, &QObject::destroyed, this, &AppRouteObserver::forget);
    QList<RouteAware *> &set = m_subscribers[route];
    if (set.contains(subscriber))
        return;
    set.append(subscriber);
    // The hook comes last, since it may subscribe others and so invalidate the reference into the
    // hash.
    subscriber->didPush();
}

void AppRouteObserver::unsubscribe(RouteAware *subscriber)
{
    for (auto it = m_subscribers.begin(); it != m_subscribers.end(); ++it)
        it->removeAll(subscriber);
}

int AppRouteObserver::subscriberCount(const AppRoute *route) const { return int(m_subscribers.value(route).size()); }

QList<RouteAware *> AppRouteObserver::subscribersOf(const AppRoute *route) const { return m_subscribers.value(route); }

void AppRouteObserver::routePushed(AppRoute *route, AppRoute *previous)
{
    Q_UNUSED(route);
    // A copy: a hook may unsubscribe.
    for (RouteAware *subscriber : subscribersOf(previous)) {
        // The live list is asked again because an earlier hook may have removed this subscriber,
        // perhaps just before destroying it.
        if (subscribersOf(previous).contains(subscriber))
            subscriber->didPushNext();
    }
}

void AppRouteObserver::routePopped(AppRoute *route, AppRoute *previous)
{
    for (RouteAware *subscriber : subscribersOf(previous)) {
        if (subscribersOf(previous).contains(subscriber))
            subscriber->didPopNext();
    }
    for (RouteAware *subscriber : subscribersOf(route)) {
        if (subscribersOf(route).contains(subscriber))
            subscriber->didPop();
    }
}

// When destroyed is emitted the AppRoute part is already gone, so the pointer serves as a hash key
// and must not be cast back.
void AppRouteObserver::forget(QObject *route) { m_subscribers.remove(route); }

AppRouteObserver &appRouteObserver()
{
    static AppRouteObserver *shared = new AppRouteObserver(nullptr); // lives as long as the process
    return *shared;
}

#include "moc_app_route_observer.cpp"
