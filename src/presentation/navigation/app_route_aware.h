#pragma once

// Route awareness for a screen: put one AppRouteAware in the screen. It subscribes to the
// observer (the shared appRouteObserver unless told otherwise) with the page route that encloses
// it, and tells the screen when its page is visible (routeVisible: on subscribing and when the
// page above it is popped) and when another page covers it (routeCovered).
//
//     AppRouteAware { name: "LiveTvScreen"; onRouteVisible: controller.onRouteVisible() }

#include "presentation/navigation/app_route_observer.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class AppRoute;

class AppRouteAware
    : public QQuickItem
    , public RouteAware {
    Q_OBJECT
    QML_ELEMENT

    // Names the screen in the "[RouteAware] <name> <notification>" debug lines.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(AppRouteObserver *observer READ observer WRITE setObserver NOTIFY observerChanged)
    Q_PROPERTY(AppRoute *route READ route NOTIFY routeChanged)

public:
    explicit AppRouteAware(QQuickItem *parent = nullptr);
    ~AppRouteAware() override;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] AppRouteObserver *observer() const;
    void setObserver(AppRouteObserver *observer);
    [[nodiscard]] AppRoute *route() const { return m_route; }

    void didPush() override;
    void didPopNext() override;
    void didPushNext() override;
    void didPop() override;

signals:
    void nameChanged();
    void observerChanged();
    void routeChanged();
    void routeVisible();
    void routeCovered();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Subscribes to the enclosing page route when it differs from the subscribed one.
    void resolveRoute();
    void unsubscribe();
    void log(const char *notification) const;

    QString m_name;
    QPointer<AppRouteObserver> m_observer;
    QPointer<AppRouteObserver> m_subscribedObserver;
    QPointer<AppRoute> m_route;
    bool m_customObserver = false;
};
