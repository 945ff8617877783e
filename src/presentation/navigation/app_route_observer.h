#pragma once

// Tells route-aware screens when another page covers theirs and when theirs is visible again.
// It sits on one navigator (the start-up home flow's); pushes and pops on other navigators, and
// dialogs and sheets (which are not navigator routes), tell it nothing. Replacing tells nothing.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppRoute;
class QJSEngine;
class QQmlEngine;

// A subscriber; the hooks do nothing unless overridden. A subscriber unsubscribes before it dies.
class RouteAware {
public:
    virtual ~RouteAware() = default;
    virtual void didPush() {}
    virtual void didPopNext() {}
    virtual void didPushNext() {}
    virtual void didPop() {}
};

class AppRouteObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // No default argument, so QML uses create() (Qt 6.4 prefers a default constructor).
    explicit AppRouteObserver(QObject *parent);
    ~AppRouteObserver() override;

    // QML gets the shared observer.
    static AppRouteObserver *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Adds the subscriber to the route's set; one that was not in it yet hears didPush at once.
    void subscribe(RouteAware *subscriber, AppRoute *route);
    // Removes the subscriber from every route.
    void unsubscribe(RouteAware *subscriber);
    [[nodiscard]] int subscriberCount(const AppRoute *route) const;

    // From the navigator.
    void routePushed(AppRoute *route, AppRoute *previous);
    void routePopped(AppRoute *route, AppRoute *previous);

private:
    void forget(QObject *route);
    [[nodiscard]] QList<RouteAware *> subscribersOf(const AppRoute *route) const;

    QHash<const QObject *, QList<RouteAware *>> m_subscribers;
};

// The observer of the start-up home flow's navigator, shared by every route-aware screen.
[[nodiscard]] AppRouteObserver &appRouteObserver();
