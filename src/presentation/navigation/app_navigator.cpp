/*
 * Keeps a stack of pages, each a holder item with a route object that carries the page's result.
 * Pushing or replacing builds the page hidden, puts it on the stack, then showTop() reveals it and
 * moves focus; popping takes the page off first and ends its route afterwards. The order matters
 * because signals run handlers at once, and these should find the stack already updated. Routes
 * are children of the navigator rather than of their pages, and both are deleted on a later
 * event-loop turn.
 */
#include "presentation/navigation/app_navigator.h"

#include "platform/log/debug_log.h"
#include "presentation/navigation/app_route_observer.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

AppRoute::AppRoute(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{}

// A route destroyed without being ended still emits finished, with a null result, so listeners are
// told. After an earlier finish() this does nothing.
AppRoute::~AppRoute() { finish(QVariant()); }

void AppRoute::finish(const QVariant &result)
{
    if (m_finished)
        return;
    // Flag and result are set before the signal, so a handler that calls finish() again returns at
    // the guard and one that reads result() gets the final value.
    m_finished = true;
    m_result = result;
    emit finished(m_result);
}

QCoro::Task<QVariant> awaitRoute(QPointer<AppRoute> route)
{
    if (!route)
        co_return QVariant();
    // finished is emitted once, so waiting for it on an ended route would miss it; the stored
    // result is returned instead.
    if (route->isFinished())
        co_return route->result();
    auto ended = qCoro(route.data(), &AppRoute::finished);
    const QVariant result = co_await ended;
    co_return result;
}

AppNavigatorAttached::AppNavigatorAttached(QObject *owner)
    : QObject(owner)
{}

void AppNavigatorAttached::setCanPop(bool canPop)
{
    if (m_canPop == canPop)
        return;
    m_canPop = canPop;
    emit canPopChanged();
}

AppNavigator *AppNavigatorAttached::navigator() const
{
    // createPage() binds the page's root item directly. Other items search their parents on each
    // read, so they follow a change of parent.
    if (m_navigator)
        return m_navigator;
    return AppNavigator::of(qobject_cast<QQuickItem *>(parent()));
}

AppRoute *AppNavigatorAttached::route() const
{
    if (m_route)
        return m_route;
    for (auto *item = qobject_cast<QQuickItem *>(parent()); item; item = item->parentItem()) {
        if (auto *page = qobject_cast<AppRoutePage *>(item))
            return page->route();
    }
    return nullptr;
}

void AppNavigatorAttached::bind(AppNavigator *navigator, AppRoute *route)
{
    m_navigator = navigator;
    m_route = route;
    emit navigatorChanged();
}

AppRoutePage::AppRoutePage(AppRoute *route, QQuickItem *parent)
    : QQuickItem(parent)
    , m_route(route)
{
    setFlag(ItemIsFocusScope);
}

void AppRoutePage::setContent(QQuickItem *content)
{
    m_content = content;
    // Sizes the content now; geometryChange() repeats it on later resizes.
    if (content)
        content->setSize(size());
}

void AppRoutePage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_content)
        m_content->setSize(newGeometry.size());
}

AppNavigator::AppNavigator(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope);
}

AppNavigator::~AppNavigator()
{
    // Routes end (with no result) before their pages go, top first. They outlive this navigator
    // until the next event-loop turn: awaiters resume through a queued call from the route.
    const auto pages = m_pages;
    // The stack is emptied before any route ends, so a handler run by finish() sees no current
    // page instead of one being destroyed.
    m_pages.clear();
    for (auto it = pages.crbegin(); it != pages.crend(); ++it) {
        if (AppRoute *route = (*it)->route()) {
            // Without this, the QObject destructor would delete the route as a child of the
            // navigator, before its deferred deletion.
            route->setParent(nullptr);
            route->finish(QVariant());
            route->deleteLater();
        }
    }
}

AppNavigatorAttached *AppNavigator::qmlAttachedProperties(QObject *owner) { return new AppNavigatorAttached(owner); }

AppNavigator *AppNavigator::of(const QQuickItem *item)
{
    for (auto *it = const_cast<QQuickItem *>(item); it; it = it->parentItem()) {
        if (auto *navigator = qobject_cast<AppNavigator *>(it))
            return navigator;
    }
    return nullptr;
}

void AppNavigator::setRoutes(const QVariantMap &routes)
{
    m_routes = routes;
    emit routesChanged();
}

void AppNavigator::setInitialRoute(const QString &name)
{
    if (m_initialRoute == name)
        return;
    m_initialRoute = name;
    emit initialRouteChanged();
}

void AppNavigator::setUnknownRoute(const QString &name)
{
    if (m_unknownRoute == name)
        return;
    m_unknownRoute = name;
    emit unknownRouteChanged();
}

void AppNavigator::setObserver(AppRouteObserver *observer)
{
    if (m_observer == observer)
        return;
    m_observer = observer;
    emit observerChanged();
}

AppRoute *AppNavigator::currentRoute() const { return m_pages.isEmpty() ? nullptr : m_pages.last()->route(); }

QQuickItem *AppNavigator::currentPage() const { return m_pages.isEmpty() ? nullptr : m_pages.last()->content(); }

QList<AppRoute *> AppNavigator::routeStack() const
{
    QList<AppRoute *> routes;
    for (AppRoutePage *page : m_pages)
        routes.append(page->route());
    return routes;
}

// Falls back to the unknown route when the name has no component. resolvedName receives the name
// actually used: asking for "/x" with "/startup" as the unknown route gives a route named
// "/startup".
QQmlComponent *AppNavigator::componentFor(const QString &name, QString *resolvedName) const
{
    auto *component = qvariant_cast<QQmlComponent *>(m_routes.value(name));
    if (component) {
        *resolvedName = name;
        return component;
    }
    if (!m_unknownRoute.isEmpty() && m_unknownRoute != name) {
        *resolvedName = m_unknownRoute;
        return qvariant_cast<QQmlComponent *>(m_routes.value(m_unknownRoute));
    }
    return nullptr;
}

// Builds a hidden page that is not on the stack yet; the caller appends it. On failure it returns
// null and leaves the stack as it was.
AppRoutePage *AppNavigator::createPage(QQmlComponent *component, const QVariantMap &properties, const QString &name)
{
    if (!component)
        return nullptr;
    if (component->isLoading()) {
        logDebug(u"AppNavigator", QStringLiteral("page still loading: ") + name);
        return nullptr;
    }
    // A component made from C++ has no creation context, so the navigator's own is used.
    QQmlContext *context = component->creationContext();
    if (!context)
        context = qmlContext(this);
    if (!context)
        return nullptr;

    auto *route = new AppRoute(name, this);
    auto *page = new AppRoutePage(route, this);
    page->setSize(size());
    page->setVisible(false);

    // beginCreate() leaves the object unfinished, so properties, parents and the route binding are
    // in place before Component.onCompleted runs in completeCreate().
    QObject *object = component->beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        // The component made something other than a visual item. A begun creation must be
        // completed before the object is deleted.
        if (object) {
            component->completeCreate();
            delete object;
        }
        logDebug(u"AppNavigator",
                 QStringLiteral("page failed to load: ") + name + QStringLiteral(" ") + component->errorString());
        delete page;
        delete route;
        return nullptr;
    }
    // Keeps the QML garbage collector from deleting the item. setParent() below hands it to the
    // page, while setParentItem() only places it in the scene.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    if (!properties.isEmpty())
        component->setInitialProperties(item, properties);
    item->setParentItem(page);
    item->setParent(page);
    page->setContent(item);
    route->setPage(item);
    // Passing true creates the attached object even when the page sets nothing through
    // AppNavigator.
    auto *attached = qobject_cast<AppNavigatorAttached *>(qmlAttachedPropertiesObject<AppNavigator>(item, true));
    if (attached)
        attached->bind(this, route);
    component->completeCreate();
    return page;
}

AppRoute *AppNavigator::pushNamed(const QString &name, const QVariantMap &properties)
{
    QString resolved;
    QQmlComponent *component = componentFor(name, &resolved);
    if (!component) {
        logDebug(u"AppNavigator", QStringLiteral("no route named ") + name);
        return nullptr;
    }
    return push(component, properties, resolved);
}

AppRoute *AppNavigator::push(QQmlComponent *component, const QVariantMap &properties, const QString &name)
{
    AppRoutePage *page = createPage(component, properties, name);
    if (!page)
        return nullptr;
    // Read before the append, after which currentRoute() would be the new page's route.
    AppRoute *previous = currentRoute();
    m_pages.append(page);
    showTop();
    emit stackChanged();
    if (m_observer)
        m_observer->routePushed(page->route(), previous);
    return page->route();
}

AppRoute *AppNavigator::replaceNamed(const QString &name, const QVariantMap &properties, const QVariant &result)
{
    QString resolved;
    QQmlComponent *component = componentFor(name, &resolved);
    if (!component) {
        logDebug(u"AppNavigator", QStringLiteral("no route named ") + name);
        return nullptr;
    }
    return replace(component, properties, resolved, result);
}

AppRoute *AppNavigator::replace(QQmlComponent *component, const QVariantMap &properties, const QString &name,
                                const QVariant &result)
{
    // The new page is built first, so a failed load leaves the old one in place.
    AppRoutePage *page = createPage(component, properties, name);
    if (!page)
        return nullptr;
    // On an empty stack there is nothing to take, and the call acts like a push; otherwise the
    // depth stays the same.
    AppRoutePage *old = m_pages.isEmpty() ? nullptr : m_pages.takeLast();
    m_pages.append(page);
    showTop();
    emit stackChanged();
    if (old)
        removePage(old, result);
    return page->route();
}

bool AppNavigator::pop(const QVariant &result)
{
    if (m_pages.size() < 2)
        return false;
    AppRoutePage *top = m_pages.takeLast();
    showTop();
    emit stackChanged();
    // The popped page has left the stack, so currentRoute() is the one it uncovered. The observer
    // hears of the pop before the route ends.
    if (m_observer)
        m_observer->routePopped(top->route(), currentRoute());
    removePage(top, result);
    return true;
}

bool AppNavigator::maybePop(const QVariant &result)
{
    if (m_pages.isEmpty())
        return false;
    QQuickItem *content = m_pages.last()->content();
    auto *attached =
        content ? qobject_cast<AppNavigatorAttached *>(qmlAttachedPropertiesObject<AppNavigator>(content, false))
                : nullptr;
    // The veto is tested before the depth, so even a lone page hears the back request.
    if (attached && !attached->canPop()) {
        emit attached->popInvoked(false);
        return true;
    }
    if (m_pages.size() < 2)
        return false;
    // pop() runs observer and signal handlers, which could destroy the page; the guard then skips
    // the last signal.
    QPointer<AppNavigatorAttached> guard(attached);
    pop(result);
    if (guard)
        emit guard->popInvoked(true);
    return true;
}

bool AppNavigator::canPop() const { return m_pages.size() > 1; }

// Must follow each change of m_pages. Covered pages are only hidden, so they keep their state.
void AppNavigator::showTop()
{
    for (qsizetype i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == m_pages.size() - 1);
    if (m_pages.isEmpty())
        return;
    AppRoutePage *top = m_pages.last();
    top->setFocus(true);
    // Keys follow the new page when focus was in this navigator or nowhere in particular.
    QQuickWindow *w = window();
    QQuickItem *focused = w ? w->activeFocusItem() : nullptr;
    // setFocus() above only picks the page within this navigator's focus scope. Active focus held
    // by an item elsewhere in the window, such as a side menu, is left there.
    if (w && (hasActiveFocus() || !focused || focused == w->contentItem()))
        top->forceActiveFocus(Qt::OtherFocusReason);
}

// Ends the route before scheduling deletion, so listeners get the given result and not the
// destructor's null. Deletion is deferred because the call may come from a handler inside this
// very page.
void AppNavigator::removePage(AppRoutePage *page, const QVariant &result)
{
    page->setVisible(false);
    if (AppRoute *route = page->route()) {
        route->finish(result);
        route->deleteLater();
    }
    page->deleteLater();
}

void AppNavigator::componentComplete()
{
    QQuickItem::componentComplete();
    m_completed = true;
    // Waits for completion because QML may set routes and initialRoute in either order. A page
    // pushed earlier takes precedence over the initial route.
    if (m_pages.isEmpty() && !m_initialRoute.isEmpty())
        pushNamed(m_initialRoute);
}

void AppNavigator::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Covered pages are resized too, so one uncovered later already fits.
    for (AppRoutePage *page : std::as_const(m_pages))
        page->setSize(newGeometry.size());
}

#include "moc_app_navigator.cpp"
