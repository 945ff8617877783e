/*
 * Keeps the home hub in step with navIndexProvider and runs one shell route at a time. Once QML
 * has finished building the hub, two queued calls follow: the first asks for focus on the stored
 * section's tile, the second opens that section. Opening stores the index, pushes the shell page
 * and suspends until that route ends, then gives the focus back to the tile of the section stored
 * by then. m_opening covers that whole span and turns away further calls.
 */
#include "presentation/screens/home/home_hub_model.h"

#include "platform/async/start_detached.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/home/nav_index.h"

#include <QTimer>

HomeHubModel::HomeHubModel(QObject *parent)
    : QObject(parent)
{
    attach(ProviderContainer::root());
}

HomeHubModel::HomeHubModel(ProviderContainer &container, QObject *parent)
    : QObject(parent)
{
    attach(&container);
}

HomeHubModel::~HomeHubModel() = default;

void HomeHubModel::attach(ProviderContainer *container)
{
    m_container = container;
    if (!m_container)
        return;
    // The container is held as a raw pointer, so this token has to be checked before each later
    // use of it.
    m_containerAlive = m_container->aliveToken();
    m_indexSubscription = m_container->listen(navIndexProvider, [this](const int &) { emit currentIndexChanged(); });
}

AppNavigator *HomeHubModel::navigator() const { return m_navigator; }

void HomeHubModel::setNavigator(AppNavigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void HomeHubModel::setShellComponent(QQmlComponent *component)
{
    if (component == m_shellComponent)
        return;
    m_shellComponent = component;
    emit shellComponentChanged();
}

// Falls back to 0 without a live container, and also for a stored value out of range: 5 gives 0, 2
// gives 2.
int HomeHubModel::currentIndex() const
{
    if (!m_container || m_containerAlive.expired())
        return 0;
    return sectionIndexOrFirst(m_container->read(navIndexProvider));
}

QString HomeHubModel::statusKey() const
{
    return m_opening ? QStringLiteral("loading") : QStringLiteral("tap_section_open_home");
}

QString HomeHubModel::statusFallback() const
{
    return m_opening ? QStringLiteral("Loading...") : QStringLiteral("Tap a section to open.");
}

void HomeHubModel::componentComplete()
{
    // After the first frame: focus the stored section's tile, then open that section.
    QTimer::singleShot(0, this, [this] { requestSectionFocus(currentIndex()); });
    scheduleInitialSectionLaunchIfNeeded();
}

void HomeHubModel::scheduleInitialSectionLaunchIfNeeded()
{
    if (m_initialLaunchScheduled)
        return;
    m_initialLaunchScheduled = true;
    // If a section is already opening when this runs, openSectionAndWait returns at once, so no
    // second shell is pushed.
    QTimer::singleShot(0, this, [this] { openSection(currentIndex()); });
}

void HomeHubModel::requestSectionFocus(int index) { emit focusTileRequested(sectionIndexOrFirst(index)); }

void HomeHubModel::setOpening(bool opening)
{
    if (opening == m_opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void HomeHubModel::openSection(int index) { startDetached(openSectionAndWait(index), u"HomeScreen", u"openSection"); }

QCoro::Task<> HomeHubModel::openSectionAndWait(int index)
{
    if (m_opening || !m_container || m_containerAlive.expired())
        co_return;
    const LifetimeToken token = m_guard.token();
    m_container->set(navIndexProvider, index);
    requestSectionFocus(index);
    setOpening(true);
    AppNavigator *navigator = m_navigator;
    QPointer<AppRoute> route = navigator && m_shellComponent
                                   ? navigator->push(m_shellComponent, {{QStringLiteral("initialIndex"), index}},
                                                     QStringLiteral("/sections-shell"))
                                   : nullptr;
    if (!route) {
        // A failed push leaves the hub usable.
        setOpening(false);
        requestSectionFocus(currentIndex());
        co_return;
    }
    QCoro::Task<QVariant> ending = awaitRoute(route);
    (void)co_await std::move(ending);
    // The hub may have been destroyed while the shell was showing, so no member may be touched
    // before this check.
    if (!token)
        co_return;
    setOpening(false);
    // The index is read again because the shell writes it on tab changes: opened at 1 and left at
    // 2, tile 2 gets the focus.
    requestSectionFocus(currentIndex());
}

#include "moc_home_hub_model.cpp"
