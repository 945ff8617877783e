#pragma once

#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/live_channel_list_model.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/controllers/live_tv_view_state.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/live_tv/live_tv_channel_rows_model.h"
#include "presentation/screens/live_tv/live_tv_layout_rules.h"
#include "presentation/screens/live_tv/live_tv_remote_cursor.h"
#include "presentation/widgets/snack_bar_host.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the Live TV screen keeps beside the controller's view state, and every decision its views
// need: which body shows, the layout form, the rows of the TV columns and of the mobile panel,
// the TV cursor rows, titles and empty texts, the preview's top bar and strip, what taps and
// keys do, and the screen's life (start, section changes, application pauses, route hooks,
// disposal). The screen binds `controller` and `favorites` from their handles. UI thread only.
class LiveTvScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs.
    Q_PROPERTY(LiveTvController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(FavoritesController *favorites READ favorites WRITE setFavorites NOTIFY favoritesChanged)
    Q_PROPERTY(bool tvMode READ tvMode WRITE setTvMode NOTIFY layoutChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY layoutChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY layoutChanged)
    Q_PROPERTY(QString searchLabel READ searchLabel WRITE setSearchLabel NOTIFY labelsChanged)
    Q_PROPERTY(QString favoritesLabel READ favoritesLabel WRITE setFavoritesLabel NOTIFY labelsChanged)
    Q_PROPERTY(QString allChannelsLabel READ allChannelsLabel WRITE setAllChannelsLabel NOTIFY labelsChanged)
    // The section shown by the sections shell (0 is Live TV).
    Q_PROPERTY(int sectionIndex READ sectionIndex WRITE setSectionIndex NOTIFY sectionIndexChanged)
    // The layout is mirrored (Arabic): Left and Right move between the columns as they are shown.
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY layoutChanged)
    // The preview shows its error box with Retry.
    Q_PROPERTY(bool playerErrorShown READ playerErrorShown WRITE setPlayerErrorShown NOTIFY playerErrorShownChanged)

    // Layout.
    Q_PROPERTY(bool tvLayout READ tvLayout NOTIFY layoutChanged)
    Q_PROPERTY(int bodyKind READ bodyKind NOTIFY viewChanged)
    Q_PROPERTY(QString catalogErrorMessage READ catalogErrorMessage NOTIFY viewChanged)
    Q_PROPERTY(bool isCatalogLoading READ isCatalogLoading NOTIFY viewChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY viewChanged)

    // TV columns.
    Q_PROPERTY(LiveCategoryListModel *tvCategories READ tvCategories CONSTANT)
    Q_PROPERTY(int categoryCursorIndex READ categoryCursorIndex NOTIFY viewChanged)
    Q_PROPERTY(QString activeCategoryId READ activeCategoryId NOTIFY viewChanged)
    Q_PROPERTY(QString channelColumnTitleKey READ channelColumnTitleKey NOTIFY viewChanged)
    Q_PROPERTY(QString channelColumnTitle READ channelColumnTitle NOTIFY viewChanged)
    Q_PROPERTY(QString channelEmptyKey READ channelEmptyKey NOTIFY viewChanged)
    Q_PROPERTY(QString channelEmptyText READ channelEmptyText NOTIFY viewChanged)
    Q_PROPERTY(int channelCursorIndex READ channelCursorIndex NOTIFY viewChanged)
    // The rows of the channel list of the current form (TV column or mobile panel).
    Q_PROPERTY(LiveTvChannelRowsModel *channels READ channels CONSTANT)
    Q_PROPERTY(QString selectedChannelId READ selectedChannelId NOTIFY viewChanged)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY viewChanged)

    // Mobile panel.
    Q_PROPERTY(LiveCategoryListModel *mobileCategories READ mobileCategories CONSTANT)

    // Preview.
    Q_PROPERTY(bool hasSelectedChannel READ hasSelectedChannel NOTIFY viewChanged)
    Q_PROPERTY(QString selectedChannelName READ selectedChannelName NOTIFY viewChanged)
    Q_PROPERTY(QString selectedChannelLogo READ selectedChannelLogo NOTIFY viewChanged)
    Q_PROPERTY(bool isSelectedChannelFavorite READ isSelectedChannelFavorite NOTIFY viewChanged)
    Q_PROPERTY(QString topBarFacts READ topBarFacts NOTIFY viewChanged)
    Q_PROPERTY(QString panelProgram READ panelProgram NOTIFY viewChanged)
    Q_PROPERTY(QString catalogInfoMessage READ catalogInfoMessage NOTIFY viewChanged)
    Q_PROPERTY(bool playbackShown READ playbackShown NOTIFY viewChanged)
    Q_PROPERTY(bool isPlayerLoading READ isPlayerLoading NOTIFY viewChanged)
    Q_PROPERTY(bool isReconnectPending READ isReconnectPending NOTIFY viewChanged)
    Q_PROPERTY(bool isTopBarVisible READ isTopBarVisible NOTIFY viewChanged)

    // Fullscreen and search.
    Q_PROPERTY(bool isTvFullscreenOpen READ isTvFullscreenOpen NOTIFY fullscreenChanged)
    Q_PROPERTY(bool isRouteFullscreenActive READ isRouteFullscreenActive NOTIFY fullscreenChanged)
    Q_PROPERTY(bool isSearchMode READ isSearchMode NOTIFY searchChanged)
    Q_PROPERTY(QString searchInput READ searchInput NOTIFY searchChanged)
    Q_PROPERTY(bool isSearchKeyboardOpen READ isSearchKeyboardOpen NOTIFY searchChanged)
    // The screen's snack bars, queued: "Unable to update favorites." after a failed toggle.
    Q_PROPERTY(SnackBarHostState *snackBars READ snackBars CONSTANT)

public:
    enum Body { Loading, Error, Empty, Layout };
    Q_ENUM(Body)
    // PlayerRetryRegion: the Retry of the preview's error box, inside the player.
    enum Region { PlayerRegion, CategoriesRegion, ChannelsRegion, PlayerRetryRegion };
    Q_ENUM(Region)
    enum Gesture { Tap, Activate, DoubleTap };
    Q_ENUM(Gesture)

    explicit LiveTvScreenState(QObject *parent = nullptr);
    ~LiveTvScreenState() override;

    [[nodiscard]] LiveTvController *controller() const { return m_controller; }
    void setController(LiveTvController *controller);
    [[nodiscard]] FavoritesController *favorites() const { return m_favorites; }
    void setFavorites(FavoritesController *favorites);
    [[nodiscard]] bool tvMode() const { return m_tvMode; }
    void setTvMode(bool tvMode);
    [[nodiscard]] double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    [[nodiscard]] double viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(double height);
    [[nodiscard]] QString searchLabel() const { return m_searchLabel; }
    void setSearchLabel(const QString &label);
    [[nodiscard]] QString favoritesLabel() const { return m_favoritesLabel; }
    void setFavoritesLabel(const QString &label);
    [[nodiscard]] QString allChannelsLabel() const { return m_allChannelsLabel; }
    void setAllChannelsLabel(const QString &label);
    [[nodiscard]] int sectionIndex() const { return m_sectionIndex; }
    void setSectionIndex(int index);
    [[nodiscard]] bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rightToLeft);
    [[nodiscard]] bool playerErrorShown() const { return m_playerErrorShown; }
    void setPlayerErrorShown(bool shown);

    [[nodiscard]] bool tvLayout() const;
    [[nodiscard]] int bodyKind() const;
    [[nodiscard]] QString catalogErrorMessage() const;
    [[nodiscard]] bool isCatalogLoading() const { return m_state.isCatalogLoading; }
    [[nodiscard]] QString sourceName() const { return m_state.sourceName.value_or(QString()).trimmed(); }
    [[nodiscard]] LiveCategoryListModel *tvCategories() { return &m_tvCategories; }
    [[nodiscard]] int categoryCursorIndex() const { return m_categoryCursor; }
    [[nodiscard]] QString activeCategoryId() const { return m_activeCategoryId; }
    [[nodiscard]] QString channelColumnTitleKey() const { return m_channelTitle.key; }
    [[nodiscard]] QString channelColumnTitle() const { return m_channelTitle.english; }
    [[nodiscard]] QString channelEmptyKey() const { return m_channelEmpty.key; }
    [[nodiscard]] QString channelEmptyText() const { return m_channelEmpty.english; }
    [[nodiscard]] int channelCursorIndex() const { return m_channelCursor; }
    [[nodiscard]] LiveTvChannelRowsModel *channels() { return &m_channels; }
    [[nodiscard]] QString selectedChannelId() const { return m_state.selectedChannelId.value_or(QString()); }
    [[nodiscard]] QString selectedCategoryId() const { return m_state.selectedCategoryId; }
    [[nodiscard]] LiveCategoryListModel *mobileCategories() { return &m_mobileCategories; }
    [[nodiscard]] bool hasSelectedChannel() const { return m_state.selectedChannel() != nullptr; }
    [[nodiscard]] QString selectedChannelName() const;
    [[nodiscard]] QString selectedChannelLogo() const;
    [[nodiscard]] bool isSelectedChannelFavorite() const;
    [[nodiscard]] QString topBarFacts() const;
    [[nodiscard]] QString panelProgram() const;
    [[nodiscard]] QString catalogInfoMessage() const
    {
        return m_state.catalogInfoMessage.value_or(QString()).trimmed();
    }
    [[nodiscard]] bool playbackShown() const { return LiveTvLayout::isPlaybackShown(m_state); }
    [[nodiscard]] bool isPlayerLoading() const { return m_state.isPlayerLoading; }
    [[nodiscard]] bool isReconnectPending() const { return m_state.isReconnectPending; }
    [[nodiscard]] bool isTopBarVisible() const { return m_state.isTopBarVisible; }
    [[nodiscard]] bool isTvFullscreenOpen() const { return m_isTvFullscreenOpen; }
    [[nodiscard]] bool isRouteFullscreenActive() const { return m_isRouteFullscreenActive; }
    [[nodiscard]] bool isSearchMode() const { return m_isSearchMode; }
    [[nodiscard]] QString searchInput() const { return m_searchInput; }
    [[nodiscard]] bool isSearchKeyboardOpen() const { return m_isSearchKeyboardOpen; }
    [[nodiscard]] SnackBarHostState *snackBars() { return &m_snackBars; }
    static constexpr std::chrono::milliseconds favoriteErrorDuration{3000};
    [[nodiscard]] const LiveTvRemoteCursor &cursor() const { return m_cursor; }

    // The mobile panel's texts (title may be plain text when the key is empty).
    [[nodiscard]] Q_INVOKABLE QString mobileTitleKey() const { return LiveTvLayout::mobilePanelTitle(m_state).key; }
    [[nodiscard]] Q_INVOKABLE QString mobileTitle() const { return LiveTvLayout::mobilePanelTitle(m_state).english; }
    [[nodiscard]] Q_INVOKABLE QString mobileEmptyKey() const { return LiveTvLayout::mobilePanelEmptyText(m_state).key; }
    [[nodiscard]] Q_INVOKABLE QString mobileEmptyText() const
    {
        return LiveTvLayout::mobilePanelEmptyText(m_state).english;
    }

    // Life of the screen: the first frame is up.
    Q_INVOKABLE void start();
    Q_INVOKABLE void routeVisible();
    Q_INVOKABLE void routeCovered();
    // The application's state (Qt::ApplicationState) changed; also connected on its own.
    Q_INVOKABLE void applicationStateChanged(int state);

    // Actions.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retryCatalog();
    Q_INVOKABLE void requestPanelFocus(int region);
    // The panel that had the focus takes it again (after a sheet).
    Q_INVOKABLE void restorePanelFocus();
    Q_INVOKABLE void interaction();
    Q_INVOKABLE void tvCategoryActivated(int row);
    // A tap on a TV channel row: the cursor goes there, then the channel plays.
    Q_INVOKABLE void tvChannelTapped(int row);
    Q_INVOKABLE void mobileCategorySelected(const QString &categoryId);
    Q_INVOKABLE void mobileChannelTapped(int row);
    Q_INVOKABLE void playerGesture(int gesture);
    // A key on a TV column (CategoriesRegion or ChannelsRegion) or on the preview
    // (PlayerRegion, PlayerRetryRegion); true when it was used.
    Q_INVOKABLE bool handleKey(int region, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                               const QString &text);
    // Also key releases (they end an OK hold).
    Q_INVOKABLE bool handleKeyEvent(int region, bool pressed, int key, int modifiers, bool autoRepeat,
                                    quint32 nativeScanCode, const QString &text);
    bool handleRemoteKey(const TvKeyEvent &event);

    // The fullscreen page: opened on the TV cursor's OK or from the preview; closed (popped).
    Q_INVOKABLE void enterTvFullscreen();
    // The mobile layout's entry (nothing in the TV interface mode; one page at a time).
    Q_INVOKABLE void openMobileFullscreen();
    Q_INVOKABLE void fullscreenClosed();
    // The pushed fullscreen page's route (none when the push failed): its end closes fullscreen.
    Q_INVOKABLE void watchFullscreenRoute(AppRoute *route);

    // The favourite sheet's action for a channel (adds or removes it).
    Q_INVOKABLE void toggleFavorite(const QString &channelId);
    // A long press on a channel row.
    Q_INVOKABLE void requestFavoriteSheet(const QString &channelId);
    // A long press on a row of the shown channels.
    Q_INVOKABLE void channelLongPressed(int row);
    [[nodiscard]] Q_INVOKABLE bool isChannelFavorite(const QString &channelId) const;

    // Search: the mode opens (optionally straight into the keyboard), the keyboard returns.
    Q_INVOKABLE void openSearchMode(bool openKeyboard);
    Q_INVOKABLE void searchKeyboardClosed(const QString &text, bool hasResult, bool submitted);
    Q_INVOKABLE void applySearch();
    Q_INVOKABLE void removeLastSearchCharacter();
    Q_INVOKABLE void closeSearch();
    // A key on the search box; true when used.
    Q_INVOKABLE bool handleSearchBoxKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                        const QString &text);
    [[nodiscard]] bool hasSearchSession() const;
    // Moves a TV cursor by `step` rows (clamped); true when it moved.
    Q_INVOKABLE bool moveCursor(int region, int step);
    // Whether a planned mobile scroll to `row` still fits the shown selection.
    [[nodiscard]] Q_INVOKABLE bool isMobileScrollCurrent(int row) const;

    [[nodiscard]] const LiveTvViewState &viewState() const { return m_state; }
    [[nodiscard]] const LiveCategoryColumn &displayCategoriesForTv() const { return m_tvCategoryList; }

signals:
    void controllerChanged();
    void favoritesChanged();
    void layoutChanged();
    void labelsChanged();
    void sectionIndexChanged();
    void viewChanged();
    // The TV lists scroll so that this row sits in the middle.
    void centerCategoryRow(int row);
    void centerChannelRow(int row);
    // The mobile list scrolls to this row, after the frame.
    void mobileScrollRequested(int row);
    // The preview asks for a fullscreen page (none is offered yet; see hasTvFullscreen).
    void fullscreenRequested(bool tv);
    void fullscreenChanged();
    void playerErrorShownChanged();
    void searchChanged();
    // A panel (Region) takes the focus.
    void panelFocusRequested(int region);
    // The screen pushes the fullscreen page.
    void fullscreenPushRequested();
    // The favourite action sheet opens for a channel.
    void favoriteSheetRequested(const QString &channelId, const QString &name, bool isFavorite);
    // The on-screen keyboard opens for the search with this text.
    void searchKeyboardRequested(const QString &text);
    // The search box takes the focus.
    void searchFieldFocusRequested();
    void favoriteUpdateFailed();
    // The catalogue failed or is empty in the TV interface: its Retry takes the focus, unless
    // something outside the screen (a dialog) holds it.
    void retryFocusRequested();

private:
    void tvLayoutChanged();
    void onControllerState();
    void onFavoritesState();
    void recompute();
    void applyCursorForSelection(bool selectionChanged);
    void clampCursors();
    void updateChannelRows();
    void log(const QString &message) const;
    void run(const LiveTvRemoteCommands &commands);
    [[nodiscard]] LiveTvRemoteContext remoteContext() const;
    // Ends the screen's search session without telling the controller (which clears its own
    // search in the operation that follows).
    void endSearchSessionQuietly();
    void resetSearchFields();
    void syncFavoriteFolder();
    [[nodiscard]] const LiveChannel *findChannel(const QString &id) const;

    QPointer<LiveTvController> m_controller;
    QPointer<FavoritesController> m_favorites;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_favoritesConnection;
    LiveTvViewState m_state;
    bool m_tvMode = false;
    double m_viewportWidth = 0;
    double m_viewportHeight = 0;
    QString m_searchLabel = QStringLiteral("Search");
    QString m_favoritesLabel = QStringLiteral("Favorites");
    QString m_allChannelsLabel = QStringLiteral("All Channels");
    int m_sectionIndex = 0;
    bool m_rightToLeft = false;
    bool m_playerErrorShown = false;
    bool m_playerRetryFocused = false;
    // The last key left the focus on the preview's Retry.
    bool m_retryHoldsFocus = false;
    bool m_isLiveTabActive = true;
    bool m_isRouteFullscreenActive = false;
    bool m_started = false;
    QSet<qint64> m_favoriteIds;

    // Memo of the TV category column and the shown channels.
    LiveCategoryColumn m_tvCategoryList;
    const void *m_categoriesSource = nullptr;
    int m_categoriesFavoriteCount = -1;
    int m_categoriesSearchCount = -1;
    bool m_categoriesStale = true;
    // The form the category lists were built for: only its list is built.
    bool m_categoriesTvForm = false;
    LiveCategoryListModel m_tvCategories;
    LiveCategoryListModel m_mobileCategories;
    LiveTvChannelRowsModel m_channels;
    LiveChannelRows m_shownChannels;
    // The catalogue the browsed category's rows were taken from (kept across replaced channels).
    std::shared_ptr<const char> m_shownSource;
    QString m_shownCategoryId;
    QString m_activeCategoryId;
    LiveTvLayout::KeyedText m_channelTitle;
    LiveTvLayout::KeyedText m_channelEmpty;
    int m_categoryCursor = 0;
    int m_channelCursor = 0;
    LiveTvRemoteCursor m_cursor;
    LiveTvFocusRegion m_focused = LiveTvFocusRegion::player;
    LiveTvFocusRegion m_focusRegionBeforeFullscreen = LiveTvFocusRegion::player;
    bool m_isTvFullscreenOpen = false;
    bool m_isSearchMode = false;
    bool m_isSearchKeyboardOpen = false;
    QString m_searchInput;
    QString m_appliedSearchQuery;
    QList<FavoriteLiveChannel> m_favoriteChannels;
    QList<LiveChannel> m_favoriteFolder;
    const void *m_folderFavoritesSource = nullptr;
    std::shared_ptr<const char> m_folderCatalogSource;
    int m_folderFavoritesSize = -1;
    QString m_lastSelectedChannelId;
    QString m_lastSelectedCategoryId;
    bool m_lastTvLayout = false;
    LiveTvLayout::MobileScrollTracker m_mobileScroll;
    int m_lastBodyKind = -1;
    SnackBarHostState m_snackBars{SnackBarHostState::Policy::Queue, favoriteErrorDuration};
};
