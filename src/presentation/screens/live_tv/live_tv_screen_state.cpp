#include "presentation/screens/live_tv/live_tv_screen_state.h"

#include "platform/log/debug_log.h"
#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/utils/tv_key_event.h"
#include "presentation/utils/tv_remote_key_matcher.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace LiveTvLayout;

LiveTvScreenState::LiveTvScreenState(QObject *parent)
    : QObject(parent)
{
    log(QStringLiteral("initState"));
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { applicationStateChanged(int(state)); });
}

LiveTvScreenState::~LiveTvScreenState()
{
    log(QStringLiteral("dispose"));
    disconnect(m_controllerConnection);
    disconnect(m_favoritesConnection);
    if (m_controller)
        m_controller->exitPlayback();
}

void LiveTvScreenState::log(const QString &message) const { logDebug(u"LiveTvScreen", message); }

void LiveTvScreenState::setController(LiveTvController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection =
            connect(controller, &NotifierObject::stateChanged, this, &LiveTvScreenState::onControllerState);
    emit controllerChanged();
    onControllerState();
}

void LiveTvScreenState::setFavorites(FavoritesController *favorites)
{
    if (m_favorites == favorites)
        return;
    disconnect(m_favoritesConnection);
    m_favorites = favorites;
    if (favorites)
        m_favoritesConnection =
            connect(favorites, &NotifierObject::stateChanged, this, &LiveTvScreenState::onFavoritesState);
    emit favoritesChanged();
    onFavoritesState();
}

void LiveTvScreenState::setTvMode(bool tvMode)
{
    if (m_tvMode == tvMode)
        return;
    m_tvMode = tvMode;
    emit layoutChanged();
    recompute();
}

void LiveTvScreenState::setViewportWidth(double width)
{
    if (m_viewportWidth == width)
        return;
    const bool before = tvLayout();
    m_viewportWidth = width;
    emit layoutChanged();
    if (before != tvLayout())
        recompute();
}

void LiveTvScreenState::setViewportHeight(double height)
{
    if (m_viewportHeight == height)
        return;
    const bool before = tvLayout();
    m_viewportHeight = height;
    emit layoutChanged();
    if (before != tvLayout())
        recompute();
}

void LiveTvScreenState::setSearchLabel(const QString &label)
{
    if (m_searchLabel == label)
        return;
    m_searchLabel = label;
    m_categoriesStale = true;
    emit labelsChanged();
    recompute();
}

void LiveTvScreenState::setFavoritesLabel(const QString &label)
{
    if (m_favoritesLabel == label)
        return;
    m_favoritesLabel = label;
    m_categoriesStale = true;
    emit labelsChanged();
    recompute();
}

void LiveTvScreenState::setAllChannelsLabel(const QString &label)
{
    if (m_allChannelsLabel == label)
        return;
    m_allChannelsLabel = label;
    m_categoriesStale = true;
    emit labelsChanged();
    recompute();
}

void LiveTvScreenState::setSectionIndex(int index)
{
    if (m_sectionIndex == index)
        return;
    m_sectionIndex = index;
    emit sectionIndexChanged();
    const bool active = index == 0;
    if (active == m_isLiveTabActive)
        return;
    m_isLiveTabActive = active;
    if (!m_controller)
        return;
    if (!active) {
        m_controller->clearChannelSearch();
        m_controller->setPlaybackSurfaceActive(false);
        m_controller->exitPlayback();
        return;
    }
    m_controller->setPlaybackSurfaceActive(true);
    const LiveTvViewState &state = m_controller->state();
    if (!state.isInitialized) {
        m_controller->initialize();
    } else if (!state.selectedChannelId || state.isCatalogLoading) {
        m_controller->showTopBar();
    } else {
        m_controller->resume(QStringLiteral("nav-tab-active"));
    }
}

bool LiveTvScreenState::tvLayout() const
{
    const double w = m_viewportWidth > 0 ? m_viewportWidth : std::numeric_limits<double>::infinity();
    const double h = m_viewportHeight > 0 ? m_viewportHeight : std::numeric_limits<double>::infinity();
    return isTvLayoutForConstraints(m_tvMode ? AppUiMode::Tv : AppUiMode::Mobile, w, h);
}

int LiveTvScreenState::bodyKind() const
{
    switch (LiveTvLayout::bodyKind(m_state)) {
    case BodyKind::loading: return Loading;
    case BodyKind::error: return Error;
    case BodyKind::empty: return Empty;
    case BodyKind::layout: return Layout;
    }
    return Loading;
}

QString LiveTvScreenState::catalogErrorMessage() const { return m_state.catalogErrorMessage.value_or(QString()); }

QString LiveTvScreenState::selectedChannelName() const
{
    const LiveChannel *c = m_state.selectedChannel();
    return c ? c->name : QString();
}

QString LiveTvScreenState::selectedChannelLogo() const
{
    const LiveChannel *c = m_state.selectedChannel();
    return c ? c->logo : QString();
}

bool LiveTvScreenState::isSelectedChannelFavorite() const
{
    const LiveChannel *c = m_state.selectedChannel();
    return c && isFavoriteChannel(*c, m_favoriteIds);
}

QString LiveTvScreenState::topBarFacts() const
{
    return topBarFactsLine(m_state.selectedChannel(), m_state.sourceName.value_or(QString()));
}

QString LiveTvScreenState::panelProgram() const
{
    return panelProgramDetails(m_state.selectedChannel()).value_or(QString());
}

void LiveTvScreenState::onControllerState()
{
    m_state = m_controller ? m_controller->state() : LiveTvViewState();
    recompute();
}

void LiveTvScreenState::onFavoritesState()
{
    QSet<qint64> ids;
    if (m_favorites) {
        if (const FavoritesViewState *value = m_favorites->state().value()) {
            for (const FavoriteLiveChannel &f : value->liveChannels)
                ids.insert(f.id);
        }
    }
    if (ids == m_favoriteIds)
        return;
    m_favoriteIds = ids;
    m_channels.setFavoriteIds(ids);
    emit viewChanged();
}

void LiveTvScreenState::recompute()
{
    const bool tv = tvLayout();
    bool categoriesRebuilt = false;
    // Category columns: rebuilt only when what they show changes, so the lists keep their rows.
    const void *source = m_state.categories.constData();
    const int favoriteCount = int(m_state.favoriteChannels().size());
    const int searchCount = m_state.isSearching() ? int(m_state.visibleChannels().size()) : -1;
    if (m_categoriesStale || source != m_categoriesSource || favoriteCount != m_categoriesFavoriteCount
        || searchCount != m_categoriesSearchCount) {
        m_categoriesStale = false;
        categoriesRebuilt = true;
        m_categoriesSource = source;
        m_categoriesFavoriteCount = favoriteCount;
        m_categoriesSearchCount = searchCount;
        m_tvCategoryList = buildDisplayCategoriesForTv(m_state, m_searchLabel, m_favoritesLabel, m_allChannelsLabel);
        m_tvCategories.setItems(m_tvCategoryList);
        m_mobileCategories.setItems(buildDisplayCategoriesForMobile(m_state, m_favoritesLabel));
    }

    const QString selectedChannel = m_state.selectedChannelId.value_or(QString());
    const bool categoryChanged =
        categoriesRebuilt || m_state.selectedCategoryId != m_lastSelectedCategoryId || tv != m_lastTvLayout;
    if (categoryChanged) {
        m_lastSelectedCategoryId = m_state.selectedCategoryId;
        for (int i = 0; i < m_tvCategoryList.size(); ++i) {
            if (m_tvCategoryList.at(i).id == m_state.selectedCategoryId) {
                m_categoryCursor = i;
                break;
            }
        }
    }
    if (m_state.isSearching())
        m_categoryCursor = 0;
    m_categoryCursor = std::clamp(m_categoryCursor, 0, std::max(int(m_tvCategoryList.size()) - 1, 0));

    const QList<LiveChannel> previousShown = m_shownChannels;
    updateChannelRows();
    const bool shownChanged =
        previousShown.constData() != m_shownChannels.constData() || previousShown.size() != m_shownChannels.size();
    const bool channelChanged = selectedChannel != m_lastSelectedChannelId;
    m_lastSelectedChannelId = selectedChannel;
    const bool layoutChanged = tv != m_lastTvLayout;
    m_lastTvLayout = tv;
    if (channelChanged || shownChanged || layoutChanged) {
        int index = -1;
        for (int i = 0; i < m_shownChannels.size() && !selectedChannel.isEmpty(); ++i) {
            if (m_shownChannels.at(i).id == selectedChannel) {
                index = i;
                break;
            }
        }
        if (index >= 0)
            m_channelCursor = index;
        else if (shownChanged)
            m_channelCursor = 0;
    }
    m_channelCursor = std::clamp(m_channelCursor, 0, std::max(int(m_shownChannels.size()) - 1, 0));

    emit viewChanged();
    if (tv) {
        if (categoryChanged || layoutChanged)
            emit centerCategoryRow(m_categoryCursor);
        if (channelChanged || shownChanged || layoutChanged)
            emit centerChannelRow(m_channelCursor);
    } else if (LiveTvLayout::bodyKind(m_state) == BodyKind::layout) {
        if (const std::optional<int> row = m_mobileScroll.rowToScrollTo(m_state))
            emit mobileScrollRequested(*row);
    }
}

void LiveTvScreenState::updateChannelRows()
{
    const bool tv = tvLayout();
    m_activeCategoryId =
        tv ? tvActiveCategoryId(m_state, m_tvCategoryList, m_categoryCursor) : m_state.selectedCategoryId;
    if (!tv || m_state.isSearching() || m_activeCategoryId == m_state.selectedCategoryId) {
        m_shownChannels = m_state.visibleChannels();
        m_shownSource = nullptr;
        m_shownCategoryId.clear();
    } else if (m_shownSource != m_state.channels().constData() || m_shownCategoryId != m_activeCategoryId) {
        m_shownChannels = tvShownChannels(m_state, m_activeCategoryId);
        m_shownSource = m_state.channels().constData();
        m_shownCategoryId = m_activeCategoryId;
    }
    m_channels.setChannels(m_shownChannels);

    std::optional<QString> activeName;
    for (const LiveCategory &category : m_tvCategoryList) {
        if (category.id == m_activeCategoryId) {
            activeName = category.name;
            break;
        }
    }
    m_channelTitle = tvChannelColumnTitle(m_state.isSearching(), activeName);
    m_channelEmpty = tvChannelColumnEmptyText(m_state.isSearching());
}

void LiveTvScreenState::start()
{
    if (m_started || !m_controller)
        return;
    m_started = true;
    m_controller->setFocusRegion(LiveTvFocusRegion::player);
    m_controller->initialize();
}

void LiveTvScreenState::routeVisible()
{
    if (m_controller && (m_isLiveTabActive || m_isRouteFullscreenActive))
        m_controller->routeVisible();
}

void LiveTvScreenState::routeCovered()
{
    if (m_controller && !m_isRouteFullscreenActive)
        m_controller->routeCovered();
}

void LiveTvScreenState::applicationStateChanged(int state)
{
    if (!m_controller)
        return;
    switch (Qt::ApplicationState(state)) {
    case Qt::ApplicationActive:
        if (m_isLiveTabActive || m_isRouteFullscreenActive)
            m_controller->resume(QStringLiteral("screen-resumed"));
        break;
    case Qt::ApplicationSuspended: m_controller->exitPlayback(); break;
    default: break;
    }
}

void LiveTvScreenState::refresh()
{
    if (m_controller && !m_state.isCatalogLoading)
        m_controller->reload(true);
}

void LiveTvScreenState::retryCatalog()
{
    if (m_controller)
        m_controller->reload(true);
}

void LiveTvScreenState::requestPanelFocus(int region)
{
    if (m_controller)
        m_controller->setFocusRegionValue(region);
}

void LiveTvScreenState::interaction()
{
    if (m_controller)
        m_controller->registerUserInteraction();
}

void LiveTvScreenState::tvCategoryActivated(int row)
{
    if (!m_controller || row < 0 || row >= m_tvCategoryList.size())
        return;
    m_categoryCursor = row;
    const QString id = m_tvCategoryList.at(row).id;
    if (id == LiveTvIds::search) {
        // The search entry opens the screen's search session, which is not offered here.
        recompute();
        return;
    }
    m_controller->selectCategory(id);
    recompute();
}

void LiveTvScreenState::tvChannelTapped(int row)
{
    if (!m_controller || row < 0 || row >= m_shownChannels.size())
        return;
    m_channelCursor = row;
    emit viewChanged();
    m_controller->playChannel(m_shownChannels.at(row).id);
}

void LiveTvScreenState::mobileCategorySelected(const QString &categoryId)
{
    if (m_controller)
        m_controller->selectCategory(categoryId);
}

void LiveTvScreenState::mobileChannelTapped(int row)
{
    if (!m_controller || row < 0 || row >= m_shownChannels.size())
        return;
    const QString id = m_shownChannels.at(row).id;
    m_mobileScroll.noteTapped(m_state, id);
    m_controller->playChannel(id);
}

void LiveTvScreenState::playerGesture(int gesture)
{
    if (!m_controller)
        return;
    requestPanelFocus(PlayerRegion);
    const PlayerActionInputs inputs{tvLayout(), playbackShown(), false, false};
    switch (playerActionFor(PlayerGesture(std::clamp(gesture, 0, 2)), inputs)) {
    case PlayerAction::toggleTopBar: m_controller->toggleTopBarVisibility(); break;
    case PlayerAction::zapNext: m_controller->zap(1); break;
    case PlayerAction::enterTvFullscreen: emit fullscreenRequested(true); break;
    case PlayerAction::openMobileFullscreen: emit fullscreenRequested(false); break;
    }
}

bool LiveTvScreenState::moveCursor(int region, int step)
{
    int &cursor = region == CategoriesRegion ? m_categoryCursor : m_channelCursor;
    const int count = int(region == CategoriesRegion ? m_tvCategoryList.size() : m_shownChannels.size());
    if (count == 0 || step == 0)
        return false;
    const int next = std::clamp(cursor + step, 0, count - 1);
    if (next == cursor)
        return false;
    cursor = next;
    if (region == CategoriesRegion) {
        updateChannelRows();
        emit viewChanged();
        emit centerCategoryRow(cursor);
    } else {
        emit viewChanged();
        emit centerChannelRow(cursor);
    }
    return true;
}

bool LiveTvScreenState::handleKey(int region, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                  const QString &text)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(true, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    if (!event || event->kind == TvKeyKind::Up || !m_controller)
        return false;
    const TvDirection direction = TvRemoteKeyMatcher::directionForEvent(*event);
    if (region == PlayerRegion) {
        m_controller->registerUserInteraction();
        if (direction == TvDirection::Up || direction == TvDirection::Down) {
            m_controller->zap(direction == TvDirection::Up ? -1 : 1);
            return true;
        }
        return false;
    }
    if (direction == TvDirection::Up || direction == TvDirection::Down)
        return moveCursor(region, direction == TvDirection::Up ? -1 : 1);
    if (event->kind == TvKeyKind::Down && TvRemoteKeyMatcher::isActivateEvent(*event)) {
        if (region == CategoriesRegion)
            tvCategoryActivated(m_categoryCursor);
        else
            tvChannelTapped(m_channelCursor);
        return true;
    }
    return false;
}

bool LiveTvScreenState::isMobileScrollCurrent(int row) const
{
    return !tvLayout() && m_state.selectedVisibleChannelIndex() == row;
}
