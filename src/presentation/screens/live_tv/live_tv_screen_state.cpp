/*
 * Turns controller state, favourites, window size and remote keys into the lists, cursor positions
 * and signals of the Live TV view. A controller change is copied into m_state, and recompute()
 * derives the category columns, channel rows and centring requests from that copy. Remote keys and
 * TV row taps go to m_cursor, which answers with a LiveTvRemoteCommands value that run() carries
 * out on the controller and on this object. Steps that must wait for the current turn to end are
 * queued. Fullscreen has two flags: one for the open page, one for its TV form.
 */
#include "presentation/screens/live_tv/live_tv_screen_state.h"

#include "platform/log/debug_log.h"
#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/localization/key_translator.h"
#include "presentation/utils/tv_key_event.h"
#include "presentation/utils/tv_remote_key_matcher.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

using namespace LiveTvLayout;

LiveTvScreenState::LiveTvScreenState(QObject *parent)
    : QObject(parent)
{
    log(QStringLiteral("initState"));
    // The timer has no key event to answer, so its commands go straight to run(), with a context
    // built at the moment it fires.
    m_cursor.setHoldTimerCallback([this] { run(m_cursor.holdTimerFired(remoteContext())); });
    // The toggle coroutine reports failure through this signal, which keeps the message and its
    // translation inside the object.
    connect(this, &LiveTvScreenState::favoriteUpdateFailed, this,
            [this] { m_snackBars.show(trKey("unable_update_favorites", "Unable to update favorites.")); });
    // The cast gives null when the process runs without a GUI application; the screen then works
    // without suspend and resume handling.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { applicationStateChanged(int(state)); });
}

LiveTvScreenState::~LiveTvScreenState()
{
    log(QStringLiteral("dispose"));
    // Both connections go first, so a state change caused by exitPlayback() below cannot start a
    // recompute and emit view signals from an object being destroyed.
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
    // A signal reports later changes only, so the current state is read at once. With a null
    // controller this resets m_state to an empty LiveTvViewState.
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

// tvLayout() depends on the mode and on both viewport sizes, so its value is taken before the
// change and compared after it. recompute() runs even when the form stays the same, because it
// also reads m_tvMode itself when deciding whether Retry gets the focus.
void LiveTvScreenState::setTvMode(bool tvMode)
{
    if (m_tvMode == tvMode)
        return;
    const bool before = tvLayout();
    m_tvMode = tvMode;
    emit layoutChanged();
    recompute();
    if (before != tvLayout())
        tvLayoutChanged();
}

void LiveTvScreenState::setViewportWidth(double width)
{
    if (m_viewportWidth == width)
        return;
    const bool before = tvLayout();
    m_viewportWidth = width;
    emit layoutChanged();
    // A resize can bring many width changes. The lists depend on the form and not on the width, so
    // they are recomputed only when the form flips.
    if (before != tvLayout()) {
        recompute();
        tvLayoutChanged();
    }
}

void LiveTvScreenState::setViewportHeight(double height)
{
    if (m_viewportHeight == height)
        return;
    const bool before = tvLayout();
    m_viewportHeight = height;
    emit layoutChanged();
    if (before != tvLayout()) {
        recompute();
        tvLayoutChanged();
    }
}

void LiveTvScreenState::setSearchLabel(const QString &label)
{
    if (m_searchLabel == label)
        return;
    m_searchLabel = label;
    // recompute() compares list identity, counts and form, none of which shows a new label.
    // Without this flag the column would keep its old text; the other two label setters need it
    // for the same reason.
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
    // The index can change while the active state does not, for example from 2 to 3: QML is told
    // of the new index, but playback is left alone.
    if (active == m_isLiveTabActive)
        return;
    m_isLiveTabActive = active;
    if (!m_controller)
        return;
    if (!active) {
        // Leaving ends the whole search session, so returning shows no stale search box.
        closeSearch();
        // closeSearch() returns early when it finds no session in the screen's fields or in
        // m_state, so the controller's query is cleared here regardless.
        m_controller->clearChannelSearch();
        m_controller->setPlaybackSurfaceActive(false);
        m_controller->exitPlayback();
        return;
    }
    // The surface is declared active before any of the three ways back: a first initialization,
    // the top bar alone when no channel is selected or the catalogue is still loading, or resuming
    // the selected channel.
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

void LiveTvScreenState::setPlayerErrorShown(bool shown)
{
    if (m_playerErrorShown == shown)
        return;
    m_playerErrorShown = shown;
    emit playerErrorShownChanged();
    // Retry goes with the error box: the focus it held goes back to the player.
    if (!shown && m_retryHoldsFocus) {
        m_retryHoldsFocus = false;
        emit panelFocusRequested(PlayerRegion);
    }
}

void LiveTvScreenState::setRightToLeft(bool rightToLeft)
{
    if (m_rightToLeft == rightToLeft)
        return;
    m_rightToLeft = rightToLeft;
    emit layoutChanged();
}

// A window that leaves the TV layout while the TV fullscreen page is open ends the TV fullscreen
// state after the frame (the page itself stays open until it is closed).
void LiveTvScreenState::tvLayoutChanged()
{
    if (!m_isTvFullscreenOpen || tvLayout())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The window may have returned to the TV layout, or the page may have closed, before
            // this queued call runs, so both conditions are tested again.
            if (!m_isTvFullscreenOpen || tvLayout())
                return;
            m_cursor.cancelHold();
            m_cursor.syncToSelectedChannel(m_state);
            // m_isRouteFullscreenActive stays set here: the page is still on screen, and
            // fullscreenClosed() needs that flag to do its work later.
            m_isTvFullscreenOpen = false;
            emit fullscreenChanged();
            recompute();
        },
        Qt::QueuedConnection);
}

bool LiveTvScreenState::tvLayout() const
{
    // A size of 0 or less means none has been reported yet. It counts as unbounded, so an unknown
    // viewport is not taken for a tiny one: 0 by 720 is judged as infinity by 720.
    const double w = m_viewportWidth > 0 ? m_viewportWidth : std::numeric_limits<double>::infinity();
    const double h = m_viewportHeight > 0 ? m_viewportHeight : std::numeric_limits<double>::infinity();
    return isTvLayoutForConstraints(m_tvMode ? AppUiMode::Tv : AppUiMode::Mobile, w, h);
}

int LiveTvScreenState::bodyKind() const
{
    // The member function hides the rule of the same name, hence the qualified call. The result is
    // mapped case by case, so the enum seen by QML does not depend on the order of BodyKind.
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
    return c ? c->name().toString() : QString();
}

QString LiveTvScreenState::selectedChannelLogo() const
{
    const LiveChannel *c = m_state.selectedChannel();
    return c ? c->logo().toString() : QString();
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
    // m_state is this object's own copy. The getters and recompute() read it, so they agree with
    // one another until the next notification.
    m_state = m_controller ? m_controller->state() : LiveTvViewState();
    syncFavoriteFolder();
    recompute();
}

void LiveTvScreenState::onFavoritesState()
{
    QSet<qint64> ids;
    QList<FavoriteLiveChannel> stored;
    if (m_favorites) {
        // The value pointer is null while the favourites have no value; the stored list and the id
        // set are then empty.
        if (const FavoritesViewState *value = m_favorites->state().value()) {
            stored = value->liveChannels;
            for (const FavoriteLiveChannel &f : value->liveChannels)
                ids.insert(f.id);
        }
    }
    m_favoriteChannels = stored;
    // The folder is synced before the id comparison, because the stored entries can change in name
    // or logo while their ids stay the same.
    syncFavoriteFolder();
    if (ids == m_favoriteIds)
        return;
    m_favoriteIds = ids;
    m_channels.setFavoriteIds(ids);
    emit viewChanged();
}

// The favourites folder from the stored favourites and the loaded catalogue, handed to the
// controller after this turn when it changed (the controller drops an equal list).
void LiveTvScreenState::syncFavoriteFolder()
{
    const void *favoritesSource = m_favoriteChannels.constData();
    // A channel replaced after a switch keeps the folder: the controller replaces it there too.
    const std::shared_ptr<const char> &catalogSource = m_state.channelIndex().lineage();
    // Compares the list's buffer address, its size and the catalogue's lineage instead of the
    // channels themselves, which keeps the check cheap enough to run on every controller
    // notification.
    if (favoritesSource == m_folderFavoritesSource && catalogSource == m_folderCatalogSource
        && m_folderFavoritesSize == m_favoriteChannels.size())
        return;
    m_folderFavoritesSource = favoritesSource;
    m_folderCatalogSource = catalogSource;
    m_folderFavoritesSize = int(m_favoriteChannels.size());
    m_favoriteFolder = favoriteFolderChannels(m_favoriteChannels, m_favoritesLabel, m_state.channels());
    if (!m_controller)
        return;
    // Queued because this can run inside the controller's own stateChanged signal, where a direct
    // call would re-enter it. The folder is captured by value, so a later rebuild does not alter
    // what this call delivers.
    QMetaObject::invokeMethod(
        this,
        [this, folder = m_favoriteFolder] {
            if (m_controller)
                m_controller->setFavoriteChannels(folder);
        },
        Qt::QueuedConnection);
}

// The order matters. The category column comes first, then the cursor ids are made valid against
// it, then the channel rows are chosen for the category under the cursor, and last the channel
// cursor is located in those rows. Centring signals follow viewChanged, once the new indexes are
// in place.
void LiveTvScreenState::recompute()
{
    const bool tv = tvLayout();
    bool categoriesRebuilt = false;
    // Category columns: rebuilt only when what they show changes, so the lists keep their rows.
    const void *source = m_state.categories.constData();
    const int favoriteCount = int(m_state.favoriteChannels().size());
    // -1 stands for no search, so a search without hits (0) still differs from no search and the
    // column is rebuilt when one begins or ends.
    const int searchCount = m_state.isSearching() ? int(m_state.visibleChannels().size()) : -1;
    if (m_categoriesStale || source != m_categoriesSource || favoriteCount != m_categoriesFavoriteCount
        || searchCount != m_categoriesSearchCount || tv != m_categoriesTvForm) {
        m_categoriesStale = false;
        categoriesRebuilt = true;
        m_categoriesSource = source;
        m_categoriesFavoriteCount = favoriteCount;
        m_categoriesSearchCount = searchCount;
        m_categoriesTvForm = tv;
        // Only the shown form's list: a catalogue of many groups costs one copy, not two.
        if (tv) {
            m_tvCategoryList =
                buildDisplayCategoriesForTv(m_state, m_searchLabel, m_favoritesLabel, m_allChannelsLabel);
            m_mobileCategories.setItems({});
        } else {
            m_tvCategoryList = LiveCategoryColumn();
            m_mobileCategories.setColumn(buildDisplayCategoriesForMobile(m_state, m_favoritesLabel));
        }
        m_tvCategories.setColumn(m_tvCategoryList);
    }

    const int previousCategoryCursor = m_categoryCursor;
    const int previousChannelCursor = m_channelCursor;
    // Remembered separately because a form switch needs both lists centred even when the cursor
    // indexes come out the same.
    const bool layoutChanged = tv != m_lastTvLayout;
    m_lastTvLayout = tv;
    if (tv && LiveTvLayout::bodyKind(m_state) == BodyKind::layout) {
        // The catalogue-wide "all" is not in the column when the catalogue has categories: the
        // favourites folder takes the selection after this frame, the selected channel stays.
        if (const std::optional<QString> replacement =
                m_cursor.syncSelectedCategoryIfNeeded(m_state, m_tvCategoryList)) {
            QMetaObject::invokeMethod(
                this,
                [this, id = *replacement] {
                    // The selection may have changed, or the column may have been rebuilt, since
                    // this was queued. The replacement is applied only if the selected category is
                    // still missing from the column.
                    const bool missing = m_tvCategoryList.indexOf(m_state.selectedCategoryId) < 0;
                    if (missing && m_controller)
                        m_controller->showCategoryKeepingChannel(id);
                },
                Qt::QueuedConnection);
        }
        // Runs before the index lookup below, which finds a row only for an id that is in the
        // column.
        m_cursor.ensureCursorIds(m_state, m_tvCategoryList);
    }
    // The cursor reports -1 for an empty list; QML receives row 0 instead.
    m_categoryCursor = std::max(0, m_cursor.categoryCursorIndex(m_tvCategoryList));

    // Keeps the old rows for the isSameAs() comparison below, since updateChannelRows() replaces
    // m_shownChannels.
    const LiveChannelRows previousShown = m_shownChannels;
    updateChannelRows();
    const bool shownChanged = !previousShown.isSameAs(m_shownChannels);
    m_channelCursor = std::max(0, m_cursor.channelCursorIndex(m_shownChannels));
    const bool categoryChanged = categoriesRebuilt || m_categoryCursor != previousCategoryCursor;
    const bool channelChanged = m_channelCursor != previousChannelCursor;

    emit viewChanged();
    // Acts on the change of body, not on the body itself: further notifications during the same
    // error do not take the focus again. The last body is stored first, so a handler that leads
    // back here finds it up to date.
    if (const int body = bodyKind(); body != m_lastBodyKind) {
        m_lastBodyKind = body;
        if ((body == Error || body == Empty) && m_tvMode)
            emit retryFocusRequested();
    }
    if (tv) {
        if (categoryChanged || layoutChanged)
            emit centerCategoryRow(m_categoryCursor);
        if (channelChanged || shownChanged || layoutChanged)
            emit centerChannelRow(m_channelCursor);
    } else if (LiveTvLayout::bodyKind(m_state) == BodyKind::layout) {
        // The mobile list is not centred on a cursor; m_mobileScroll decides from the state
        // whether a row needs to be brought into view.
        if (const std::optional<int> row = m_mobileScroll.rowToScrollTo(m_state))
            emit mobileScrollRequested(*row);
    }
}

// Picks the rows for the channel column. Normally these are the controller's visible channels; in
// the TV layout without a search, when the active category differs from the selected one, they are
// looked up for that category and cached by catalogue lineage and category id.
void LiveTvScreenState::updateChannelRows()
{
    const bool tv = tvLayout();
    m_activeCategoryId =
        tv ? tvActiveCategoryId(m_state, m_tvCategoryList, m_categoryCursor) : m_state.selectedCategoryId;
    if (!tv || m_state.isSearching() || m_activeCategoryId == m_state.selectedCategoryId) {
        m_shownChannels = m_state.visibleChannels();
        // An empty source marks the visible list as shown. It also forces a fresh lookup the next
        // time another category becomes active.
        m_shownSource.reset();
        m_shownCategoryId.clear();
    } else if (m_shownSource != m_state.channelIndex().lineage() || m_shownCategoryId != m_activeCategoryId) {
        m_shownChannels = tvShownChannels(m_state, m_activeCategoryId);
        m_shownSource = m_state.channelIndex().lineage();
        m_shownCategoryId = m_activeCategoryId;
    }
    // The patch describes a change to the visible channels, so it is of no use for a category's
    // own rows. The model then gets a null source and row -1.
    const auto patch = m_shownSource ? std::nullopt : m_state.visiblePatch();
    m_channels.setChannels(m_shownChannels, patch ? patch->from : nullptr, patch ? patch->row : -1);

    std::optional<QString> activeName;
    // The active category can be absent from the column, as in the mobile form where the TV list
    // is empty; the title rule then gets no name.
    if (const qsizetype row = m_tvCategoryList.indexOf(m_activeCategoryId); row >= 0)
        activeName = m_tvCategoryList.at(row).name;
    m_channelTitle = tvChannelColumnTitle(m_state.isSearching(), activeName);
    m_channelEmpty = tvChannelColumnEmptyText(m_state.isSearching());
}

void LiveTvScreenState::start()
{
    // A call without a controller does not count as started, so start() can be called again once
    // one is set.
    if (m_started || !m_controller)
        return;
    m_started = true;
    m_controller->setFocusRegion(LiveTvFocusRegion::player);
    m_controller->initialize();
}

void LiveTvScreenState::routeVisible()
{
    // The route also counts as visible while the fullscreen page is open, whichever tab is
    // selected.
    if (m_controller && (m_isLiveTabActive || m_isRouteFullscreenActive))
        m_controller->routeVisible();
}

void LiveTvScreenState::routeCovered()
{
    // The screen's own fullscreen page covers this route too. Passing that on would tell the
    // controller the player is hidden while it fills the window.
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
    // Suspension ends playback. The inactive and hidden states fall to the default and change
    // nothing, so losing the window focus for a moment does not stop the channel.
    case Qt::ApplicationSuspended: m_controller->exitPlayback(); break;
    default: break;
    }
}

void LiveTvScreenState::refresh()
{
    if (!m_controller || m_state.isCatalogLoading)
        return;
    // The reload clears the controller's search itself; the screen's session ends with it.
    endSearchSessionQuietly();
    m_controller->reload(true);
}

void LiveTvScreenState::endSearchSessionQuietly()
{
    if (!hasSearchSession())
        return;
    resetSearchFields();
    recompute();
}

void LiveTvScreenState::retryCatalog()
{
    if (m_controller)
        m_controller->reload(true);
}

void LiveTvScreenState::requestPanelFocus(int region)
{
    // A panel took the focus (by a key, a tap or the screen's own request).
    m_retryHoldsFocus = false;
    const auto next = LiveTvFocusRegion(std::clamp(region, 0, 2));
    // The call is made for its effect on the cursor: it ends an OK hold and may forget the armed
    // channel. The commands are dropped because the region is set right here, and run() would
    // answer focusPanel by requesting the focus that the panel already has.
    const LiveTvRemoteCommands commands = m_cursor.requestPanelFocus(next);
    m_focused = next;
    if (m_controller)
        m_controller->setFocusRegion(next);
    Q_UNUSED(commands)
}

void LiveTvScreenState::restorePanelFocus()
{
    // The panels belong to the layout body. While loading, error or empty is shown there is no
    // panel to focus.
    if (bodyKind() == Layout)
        emit panelFocusRequested(int(m_focused));
}

void LiveTvScreenState::interaction()
{
    if (m_controller)
        m_controller->registerUserInteraction();
}

void LiveTvScreenState::tvCategoryActivated(int row)
{
    // The row comes from a QML delegate and may be older than the current list, so it is checked
    // before at() is used.
    if (!m_controller || row < 0 || row >= m_tvCategoryList.size())
        return;
    run(m_cursor.categoryActivated(m_tvCategoryList.at(row), remoteContext()));
}

void LiveTvScreenState::tvChannelTapped(int row)
{
    if (!m_controller || row < 0 || row >= m_shownChannels.size())
        return;
    run(m_cursor.channelActivated(m_shownChannels.at(row)));
}

void LiveTvScreenState::mobileCategorySelected(const QString &categoryId)
{
    if (!m_controller)
        return;
    // Choosing a category clears the controller's search; the screen's session ends with it.
    endSearchSessionQuietly();
    m_controller->selectCategory(categoryId);
}

void LiveTvScreenState::mobileChannelTapped(int row)
{
    if (!m_controller || row < 0 || row >= m_shownChannels.size())
        return;
    // The id is copied out first, since playing a channel can lead to onControllerState()
    // replacing the rows. The tap is also noted before playback starts, so the scroll rule knows
    // of it when the new selection arrives.
    const QString id = m_shownChannels.at(row).id();
    m_mobileScroll.noteTapped(m_state, id);
    m_controller->playChannel(id);
}

void LiveTvScreenState::playerGesture(int gesture)
{
    if (!m_controller)
        return;
    // The tap moves the focus region to the player before the action is chosen, so a fullscreen
    // opened by it remembers the player as the region to return to.
    requestPanelFocus(PlayerRegion);
    const PlayerActionInputs inputs{tvLayout(), playbackShown(), true, !m_tvMode};
    switch (playerActionFor(PlayerGesture(std::clamp(gesture, 0, 2)), inputs)) {
    case PlayerAction::toggleTopBar: m_controller->toggleTopBarVisibility(); break;
    case PlayerAction::zapNext: m_controller->zap(1); break;
    case PlayerAction::enterTvFullscreen: enterTvFullscreen(); break;
    case PlayerAction::openMobileFullscreen: openMobileFullscreen(); break;
    }
}

bool LiveTvScreenState::moveCursor(int region, int step)
{
    if (step == 0)
        return false;
    // remoteContext() passes m_focused to the cursor, so the region must be stored before move()
    // is asked. Only the sign of the step counts: 5 moves one row down, -3 one row up.
    m_focused = region == CategoriesRegion ? LiveTvFocusRegion::categories
                : region == ChannelsRegion ? LiveTvFocusRegion::channels
                                           : LiveTvFocusRegion::player;
    const LiveTvRemoteCommands commands = m_cursor.move(0, step > 0 ? 1 : -1, remoteContext());
    run(commands);
    return commands.cursorChanged;
}

bool LiveTvScreenState::handleKey(int region, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                  const QString &text)
{
    return handleKeyEvent(region, true, key, modifiers, autoRepeat, nativeScanCode, text);
}

bool LiveTvScreenState::handleKeyEvent(int region, bool pressed, int key, int modifiers, bool autoRepeat,
                                       quint32 nativeScanCode, const QString &text)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(pressed, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    if (!event || !m_controller)
        return false;
    // The Retry region has no panel of its own and maps to the player; m_playerRetryFocused
    // carries the difference.
    m_focused = region == CategoriesRegion ? LiveTvFocusRegion::categories
                : region == ChannelsRegion ? LiveTvFocusRegion::channels
                                           : LiveTvFocusRegion::player;
    m_playerRetryFocused = region == PlayerRetryRegion;
    const bool handled = handleRemoteKey(*event);
    // Set for the length of this one call. The hold timer builds its context later and must not
    // find a stale value.
    m_playerRetryFocused = false;
    // Unhandled arrows there move the focus between the player and its Retry.
    const bool up = event->logicalKey == TvLogicalKey::ArrowUp;
    const bool down = event->logicalKey == TvLogicalKey::ArrowDown;
    // Predicts where QML leaves the focus. On Retry, an unhandled Up goes back to the player, and
    // other keys leave the focus there. On the player, an unhandled Down reaches Retry if the
    // error box is shown. setPlayerErrorShown() uses the result when the box disappears.
    if (region == PlayerRetryRegion)
        m_retryHoldsFocus = handled || !up;
    else
        m_retryHoldsFocus = region == PlayerRegion && !handled && down && m_playerErrorShown;
    return handled;
}

bool LiveTvScreenState::handleRemoteKey(const TvKeyEvent &event)
{
    TvKeyEvent mirrored = event;
    // In a right-to-left TV layout the columns are mirrored, so Left and Right are swapped here
    // once and the cursor can reason in left-to-right order. Mobile keys pass through unchanged.
    if (m_rightToLeft && tvLayout()) {
        if (event.logicalKey == TvLogicalKey::ArrowLeft)
            mirrored.logicalKey = TvLogicalKey::ArrowRight;
        else if (event.logicalKey == TvLogicalKey::ArrowRight)
            mirrored.logicalKey = TvLogicalKey::ArrowLeft;
    }
    const LiveTvRemoteCommands commands = m_cursor.handleKey(mirrored, remoteContext());
    run(commands);
    return commands.handled;
}

LiveTvRemoteContext LiveTvScreenState::remoteContext() const
{
    // The values follow the field order of LiveTvRemoteContext. Several neighbours are bools, so a
    // swapped pair would still compile. The two pointers refer to members, which makes the context
    // something to use at once and not to store.
    return {&m_state,          &m_tvCategoryList,    m_focused,           tvLayout(), m_isTvFullscreenOpen,
            hasSearchSession(), m_playerErrorShown, m_playerRetryFocused};
}

// Carries out what the cursor decided, in its order.
void LiveTvScreenState::run(const LiveTvRemoteCommands &c)
{
    if (!m_controller)
        return;
    QPointer<LiveTvController> controller = m_controller;
    if (c.registerInteraction)
        controller->registerUserInteraction();
    // The search ends before a category or channel is selected, so clearing the query cannot undo
    // the selection made further down.
    if (c.closeSearch) {
        resetSearchFields();
        if (c.notifyController)
            controller->clearChannelSearch();
    }
    if (c.openSearchKeyboard)
        openSearchMode(true);
    if (c.selectCategoryId)
        controller->selectCategory(*c.selectCategoryId);
    if (c.playChannelId)
        controller->playChannel(*c.playChannelId);
    if (c.zapStep)
        controller->zap(c.zapStep);
    if (c.showTopBar)
        controller->showTopBar();
    if (c.retryPlayback)
        controller->retry();
    if (c.favoriteSheetChannelId) {
        // The channel may have left the lists since the command was made; no sheet opens then.
        if (const LiveChannel *channel = findChannel(*c.favoriteSheetChannelId))
            emit favoriteSheetRequested(channel->id(), channel->name(), isFavoriteChannel(*channel, m_favoriteIds));
    }
    if (c.focusRegion) {
        m_focused = *c.focusRegion;
        controller->setFocusRegion(*c.focusRegion);
    }
    if (c.focusPanel) {
        m_focused = *c.focusPanel;
        controller->setFocusRegion(*c.focusPanel);
        // Region and LiveTvFocusRegion share their order.
        emit panelFocusRequested(int(*c.focusPanel));
    }
    if (c.exitFullscreen) {
        m_cursor.cancelHold();
        m_cursor.syncToSelectedChannel(m_state);
        // Ends only the TV form. m_isRouteFullscreenActive remains until the page reports its end,
        // which blocks a second page in the meantime.
        m_isTvFullscreenOpen = false;
        emit fullscreenChanged();
    }
    // One recompute covers the cursor, search and fullscreen changes together. It precedes
    // enterTvFullscreen(), so the page opens over lists that are up to date.
    if (c.cursorChanged || c.closeSearch || c.exitFullscreen)
        recompute();
    if (c.openFullscreen)
        enterTvFullscreen();
}

void LiveTvScreenState::enterTvFullscreen()
{
    if (!m_controller || m_isTvFullscreenOpen || m_isRouteFullscreenActive)
        return;
    m_cursor.clearArmed();
    m_focusRegionBeforeFullscreen = m_focused;
    // False when the window is not in the TV layout. The page opens all the same, but the cursor
    // is then not told of a TV fullscreen.
    m_isTvFullscreenOpen = tvLayout();
    // Must be set before the push request: the new page covers this route, and routeCovered()
    // relies on the flag to ignore that.
    m_isRouteFullscreenActive = true;
    emit fullscreenChanged();
    m_controller->showTopBar();
    m_controller->setFocusRegion(LiveTvFocusRegion::player);
    emit fullscreenPushRequested();
}

void LiveTvScreenState::openMobileFullscreen()
{
    if (!m_controller || m_tvMode)
        return;
    if (m_isRouteFullscreenActive) {
        log(QStringLiteral("ignore mobile fullscreen request while another fullscreen route is active"));
        return;
    }
    m_controller->registerUserInteraction();
    log(QStringLiteral("open mobile fullscreen"));
    m_cursor.clearArmed();
    m_focusRegionBeforeFullscreen = m_focused;
    m_isTvFullscreenOpen = false;
    m_isRouteFullscreenActive = true;
    emit fullscreenChanged();
    emit fullscreenPushRequested();
}

void LiveTvScreenState::fullscreenClosed()
{
    if (!m_isRouteFullscreenActive)
        return;
    // Kept because the flag is cleared below, before the decision whether a panel gets the focus
    // back. The early return above makes a repeated call harmless.
    const bool wasTv = m_isTvFullscreenOpen;
    m_cursor.cancelHold();
    m_cursor.syncToSelectedChannel(m_state);
    m_isTvFullscreenOpen = false;
    m_isRouteFullscreenActive = false;
    emit fullscreenChanged();
    recompute();
    if (!m_controller)
        return;
    m_controller->showTopBar();
    if (wasTv) {
        const LiveTvFocusRegion region = m_focusRegionBeforeFullscreen;
        // Queued so that the focus moves after the closing page has finished its turn. The region
        // is captured by value, as another fullscreen could overwrite the member before then.
        QMetaObject::invokeMethod(
            this,
            [this, region] {
                LiveTvRemoteCommands commands = m_cursor.requestPanelFocus(region);
                run(commands);
            },
            Qt::QueuedConnection);
    }
}

void LiveTvScreenState::watchFullscreenRoute(AppRoute *route)
{
    // A missing or finished route will not emit finished again, so the state is closed right away.
    // Otherwise the active flag would stay set and enterTvFullscreen() would refuse every later
    // request.
    if (!route || route->isFinished()) {
        fullscreenClosed();
        return;
    }
    connect(route, &AppRoute::finished, this, &LiveTvScreenState::fullscreenClosed, Qt::SingleShotConnection);
}

const LiveChannel *LiveTvScreenState::findChannel(const QString &id) const
{
    // The catalogue comes first, then the controller's favourites, then the local folder, which
    // can already hold favourites the controller has yet to receive. The pointer refers to list
    // contents, so callers use it before the state changes.
    if (const LiveChannel *c = findLiveChannel(m_state.channels(), id))
        return c;
    if (const LiveChannel *c = findLiveChannel(m_state.favoriteChannels(), id))
        return c;
    return findLiveChannel(m_favoriteFolder, id);
}

void LiveTvScreenState::requestFavoriteSheet(const QString &channelId)
{
    const LiveChannel *channel = findChannel(channelId);
    if (!channel)
        return;
    m_cursor.clearArmed();
    emit favoriteSheetRequested(channel->id(), channel->name(), isFavoriteChannel(*channel, m_favoriteIds));
}

void LiveTvScreenState::channelLongPressed(int row)
{
    if (row >= 0 && row < m_shownChannels.size())
        requestFavoriteSheet(m_shownChannels.at(row).id());
}

bool LiveTvScreenState::isChannelFavorite(const QString &channelId) const
{
    const LiveChannel *channel = findChannel(channelId);
    return channel && isFavoriteChannel(*channel, m_favoriteIds);
}

namespace {

// The parameters are taken by value because a coroutine outlives the call that started it and
// references could dangle. The QPointers turn null if the favourites controller or the screen is
// destroyed while the toggle is pending.
QCoro::Task<> toggleLiveFavorite(QPointer<FavoritesController> favorites, LegacyLiveChannel channel,
                                 QPointer<LiveTvScreenState> screen)
{
    if (!favorites)
        co_return;
    bool failed = false;
    // No one awaits this task, so an exception has to end here. The handler only records it, and
    // the signal is sent afterwards if the screen still exists.
    try {
        QCoro::Task<bool> toggling = favorites->toggleLiveChannel(std::move(channel));
        co_await std::move(toggling);
    } catch (...) {
        failed = true;
    }
    if (failed && screen)
        emit screen->favoriteUpdateFailed();
}

} // namespace

void LiveTvScreenState::toggleFavorite(const QString &channelId)
{
    const LiveChannel *channel = findChannel(channelId);
    if (!channel || !m_favorites)
        return;
    LegacyLiveChannel legacy;
    // Favourites are stored under a 64-bit number, not under the catalogue's string id, so the
    // stable number is derived from the channel.
    legacy.id = stableLiveChannelFavoriteId(*channel);
    legacy.name = channel->name();
    legacy.logo = channel->logo();
    legacy.streamUrl = channel->streamUrl();
    legacy.epgChannelId = channel->epgChannelId();
    // A QCoro task starts at once and keeps running after its handle is dropped, so the unused
    // result does not cancel the toggle.
    QCoro::Task<> toggling = toggleLiveFavorite(m_favorites, std::move(legacy), QPointer<LiveTvScreenState>(this));
    Q_UNUSED(toggling)
}

bool LiveTvScreenState::hasSearchSession() const
{
    // Any single trace counts, including a query known only to the controller. That query is
    // trimmed, so blanks alone are no session there, while blanks typed into the box are.
    return m_isSearchMode || !m_searchInput.isEmpty() || !m_appliedSearchQuery.isEmpty() || m_isSearchKeyboardOpen
           || !m_state.searchQuery.trimmed().isEmpty();
}

// Resets the screen's side only. The caller clears the controller's query where needed and calls
// recompute(), because the cursor is affected as well.
void LiveTvScreenState::resetSearchFields()
{
    m_isSearchMode = false;
    m_isSearchKeyboardOpen = false;
    m_searchInput.clear();
    m_appliedSearchQuery.clear();
    m_cursor.searchClosed();
    emit searchChanged();
}

void LiveTvScreenState::closeSearch()
{
    if (!hasSearchSession())
        return;
    resetSearchFields();
    if (m_controller)
        m_controller->clearChannelSearch();
    recompute();
}

void LiveTvScreenState::openSearchMode(bool openKeyboard)
{
    m_isSearchMode = true;
    // Editing starts from the applied query, so text that was typed but not applied is dropped.
    // With nothing applied the box opens empty.
    m_searchInput = m_appliedSearchQuery;
    if (openKeyboard)
        m_cursor.openSearchEntry();
    emit searchChanged();
    recompute();
    emit searchFieldFocusRequested();
    // The field asks for the focus before the keyboard opens over it. If the keyboard is already
    // open, no second one is requested.
    if (openKeyboard && !m_isSearchKeyboardOpen) {
        m_isSearchKeyboardOpen = true;
        emit searchChanged();
        emit searchKeyboardRequested(m_searchInput);
    }
}

void LiveTvScreenState::searchKeyboardClosed(const QString &text, bool hasResult, bool submitted)
{
    m_isSearchKeyboardOpen = false;
    // A keyboard closed without a result leaves the text as it was. A result without submission
    // updates the box but does not search.
    if (hasResult && text != m_searchInput)
        m_searchInput = text;
    emit searchChanged();
    emit searchFieldFocusRequested();
    if (hasResult && submitted)
        applySearch();
}

void LiveTvScreenState::applySearch()
{
    const QString text = m_searchInput.trimmed();
    m_appliedSearchQuery = text;
    // Blank text ends the search mode, yet the empty query is still sent below so that the
    // controller drops the previous one. For "  news " the applied query is "news", while the box
    // keeps what was typed.
    m_isSearchMode = !text.isEmpty();
    m_cursor.applySearch(!text.isEmpty());
    emit searchChanged();
    if (!m_controller)
        return;
    m_controller->searchChannels(text);
    recompute();
    if (!text.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The search may have been closed before this queued call runs; moving to the
                // channel list would then take the focus for no reason. The controller is asked
                // directly instead of relying on the copy in m_state.
                if (m_controller && !m_controller->state().searchQuery.trimmed().isEmpty())
                    run(m_cursor.requestPanelFocus(LiveTvFocusRegion::channels));
            },
            Qt::QueuedConnection);
    }
}

bool LiveTvScreenState::handleSearchBoxKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                           const QString &text)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(true, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    // Key-up and the other kinds are left alone, so one press deletes one character or closes the
    // box once.
    if (!event || event->kind != TvKeyKind::Down)
        return false;
    // Tested before Back, so Backspace edits the text even if the matcher also accepts it as a
    // back key.
    if (event->logicalKey == TvLogicalKey::Backspace) {
        removeLastSearchCharacter();
        return true;
    }
    if (TvRemoteKeyMatcher::isBackEvent(*event)) {
        closeSearch();
        // Closing the session leaves the search box without a purpose, so the focus is given to
        // the category column.
        run(m_cursor.requestPanelFocus(LiveTvFocusRegion::categories));
        return true;
    }
    if (TvRemoteKeyMatcher::isActivateEvent(*event)) {
        openSearchMode(true);
        return true;
    }
    // Down goes on to the focus move below the box.
    return false;
}

void LiveTvScreenState::removeLastSearchCharacter()
{
    if (m_searchInput.isEmpty())
        return;
    // Changes the typed text only; the applied query and its results stay until applySearch()
    // runs.
    m_searchInput.chop(1);
    emit searchChanged();
}

bool LiveTvScreenState::isMobileScrollCurrent(int row) const
{
    // Lets the view check a requested scroll before carrying it out: the row must still be the
    // selected one, and the layout still mobile.
    return !tvLayout() && m_state.selectedVisibleChannelIndex() == row;
}

#include "moc_live_tv_screen_state.cpp"
