#pragma once

// A stack of pages with named routes. Navigators nest (a page may hold its own); each page sits
// in a focus scope of its own, so the page below keeps its focused element while covered and
// gets it back when the page above is popped. Only the top page is visible.
//
//     AppNavigator {
//         initialRoute: "/startup"
//         unknownRoute: "/startup"                 // any other requested name opens this one
//         routes: ({ "/startup": launcherPage, "/home": homePage })
//         observer: AppRouteObserver               // the start-up home flow only
//     }
//
// A page vetoes a back request with `AppNavigator.canPop: false` and hears it through
// `AppNavigator.onPopInvoked(didPop)`. C++ awaits a pushed page's end with awaitRoute().

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "presentation/navigation/app_route_observer.h"
class AppNavigator;
class QQmlComponent;

// One page on a navigator: its name and, once it has been popped or replaced, its result.
class AppRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routes are made by AppNavigator")

    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finished)
    Q_PROPERTY(QVariant result READ result NOTIFY finished)

public:
    explicit AppRoute(QString name, QObject *parent = nullptr);
    ~AppRoute() override;

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] QVariant result() const { return m_result; }
    [[nodiscard]] QQuickItem *page() const { return m_page; }

    // Ends the route once; later calls do nothing.
    void finish(const QVariant &result);
    void setPage(QQuickItem *page) { m_page = page; }

signals:
    void finished(const QVariant &result);

private:
    QString m_name;
    QVariant m_result;
    QPointer<QQuickItem> m_page;
    bool m_finished = false;
};

// The result the route ends with (null when the navigator went away first). The caller checks
// its own liveness after the await.
[[nodiscard]] QCoro::Task<QVariant> awaitRoute(QPointer<AppRoute> route);

// What a page (or any item inside it) reads and sets through `AppNavigator.…`.
class AppNavigatorAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool canPop READ canPop WRITE setCanPop NOTIFY canPopChanged)
    Q_PROPERTY(AppNavigator *navigator READ navigator NOTIFY navigatorChanged)
    Q_PROPERTY(AppRoute *route READ route NOTIFY navigatorChanged)

public:
    explicit AppNavigatorAttached(QObject *owner);

    [[nodiscard]] bool canPop() const { return m_canPop; }
    void setCanPop(bool canPop);

    // The navigator that encloses the owner.
    [[nodiscard]] AppNavigator *navigator() const;
    [[nodiscard]] AppRoute *route() const;
    void bind(AppNavigator *navigator, AppRoute *route);

signals:
    void canPopChanged();
    void navigatorChanged();
    // A back request reached the page: didPop says whether the page was popped.
    void popInvoked(bool didPop);

private:
    QPointer<AppNavigator> m_navigator;
    QPointer<AppRoute> m_route;
    bool m_canPop = true;
};

// The holder of one page: a focus scope and the boundary of directional focus.
class AppRoutePage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages are made by AppNavigator")

public:
    explicit AppRoutePage(AppRoute *route, QQuickItem *parent = nullptr);
    [[nodiscard]] AppRoute *route() const { return m_route; }
    [[nodiscard]] QQuickItem *content() const { return m_content; }
    void setContent(QQuickItem *content);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QPointer<AppRoute> m_route;
    QPointer<QQuickItem> m_content;
};

class AppNavigator : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(AppNavigatorAttached)

    Q_PROPERTY(QVariantMap routes READ routes WRITE setRoutes NOTIFY routesChanged)
    Q_PROPERTY(QString initialRoute READ initialRoute WRITE setInitialRoute NOTIFY initialRouteChanged)
    Q_PROPERTY(QString unknownRoute READ unknownRoute WRITE setUnknownRoute NOTIFY unknownRouteChanged)
    Q_PROPERTY(AppRouteObserver *observer READ observer WRITE setObserver NOTIFY observerChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(AppRoute *currentRoute READ currentRoute NOTIFY stackChanged)
    Q_PROPERTY(QQuickItem *currentPage READ currentPage NOTIFY stackChanged)

public:
    explicit AppNavigator(QQuickItem *parent = nullptr);
    ~AppNavigator() override;

    static AppNavigatorAttached *qmlAttachedProperties(QObject *owner);

    // The navigator nearest above the item (the item itself when it is one).
    [[nodiscard]] static AppNavigator *of(const QQuickItem *item);

    // Name -> QQmlComponent.
    [[nodiscard]] QVariantMap routes() const { return m_routes; }
    void setRoutes(const QVariantMap &routes);
    [[nodiscard]] QString initialRoute() const { return m_initialRoute; }
    void setInitialRoute(const QString &name);
    [[nodiscard]] QString unknownRoute() const { return m_unknownRoute; }
    void setUnknownRoute(const QString &name);
    [[nodiscard]] AppRouteObserver *observer() const { return m_observer; }
    void setObserver(AppRouteObserver *observer);

    [[nodiscard]] int depth() const { return int(m_pages.size()); }
    [[nodiscard]] AppRoute *currentRoute() const;
    [[nodiscard]] QQuickItem *currentPage() const;
    [[nodiscard]] QList<AppRoute *> routeStack() const;

    // Null when the name has no route (and no unknown route stands in) or the page fails to load.
    Q_INVOKABLE AppRoute *pushNamed(const QString &name, const QVariantMap &properties = {});
    Q_INVOKABLE AppRoute *push(QQmlComponent *component, const QVariantMap &properties = {}, const QString &name = {});
    // The new page takes the top page's place; the old one ends with `result`.
    Q_INVOKABLE AppRoute *replaceNamed(const QString &name, const QVariantMap &properties = {},
                                       const QVariant &result = {});
    Q_INVOKABLE AppRoute *replace(QQmlComponent *component, const QVariantMap &properties = {},
                                  const QString &name = {}, const QVariant &result = {});
    // Pops the top page; false when it is the only one.
    Q_INVOKABLE bool pop(const QVariant &result = {});
    // A back request: a top page that vetoes hears popInvoked(false) and stays; otherwise the
    // top page pops when a page lies below it. True when the request was handled.
    Q_INVOKABLE bool maybePop(const QVariant &result = {});
    [[nodiscard]] Q_INVOKABLE bool canPop() const;

signals:
    void routesChanged();
    void initialRouteChanged();
    void unknownRouteChanged();
    void observerChanged();
    void stackChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    [[nodiscard]] QQmlComponent *componentFor(const QString &name, QString *resolvedName) const;
    AppRoutePage *createPage(QQmlComponent *component, const QVariantMap &properties, const QString &name);
    void showTop();
    void removePage(AppRoutePage *page, const QVariant &result);

    QVariantMap m_routes;
    QString m_initialRoute;
    QString m_unknownRoute;
    QPointer<AppRouteObserver> m_observer;
    QList<AppRoutePage *> m_pages;
    bool m_completed = false;
};
