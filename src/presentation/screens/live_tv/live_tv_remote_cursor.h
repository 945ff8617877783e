#pragma once

#include "platform/async/clock.h"
#include "presentation/controllers/live_tv_view_state.h"
#include "presentation/live_tv/models/live_category_column.h"
#include "presentation/live_tv/models/live_tv_models.h"
#include "presentation/utils/tv_key_event.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// What the Live TV screen does for a remote key, a row handler or the hold timer. The screen
// carries the steps out in this order: interaction, search, cursor-driven selection, playback,
// top bar, pages, focus.
struct LiveTvRemoteCommands {
    // The key was used; otherwise it goes on (to the shell's focus moves and back handling).
    bool handled = false;
    bool registerInteraction = false;
    // The screen's search session ends; `notifyController` also clears the controller's query.
    bool closeSearch = false;
    bool notifyController = false;
    // The search mode opens with the keyboard and the cursor on the search entry.
    bool openSearchKeyboard = false;
    std::optional<QString> selectCategoryId;
    std::optional<QString> playChannelId;
    int zapStep = 0;
    bool showTopBar = false;
    bool openFullscreen = false;
    bool exitFullscreen = false;
    // The preview's Retry was pressed.
    bool retryPlayback = false;
    std::optional<QString> favoriteSheetChannelId;
    // The controller's focus region changes (without moving the focus).
    std::optional<LiveTvFocusRegion> focusRegion;
    // A panel takes the focus (and the controller's focus region follows).
    std::optional<LiveTvFocusRegion> focusPanel;
    // Not handled: the enclosing scope moves the focus left (to the shell's sidebar) / pops.
    bool focusShellSidebar = false;
    bool popNavigator = false;
    // The cursor moved: the lists re-centre.
    bool cursorChanged = false;

    friend bool operator==(const LiveTvRemoteCommands &, const LiveTvRemoteCommands &) = default;
};

// The screen's situation when a key arrives.
struct LiveTvRemoteContext {
    const LiveTvViewState *state = nullptr;
    // The TV category column of the current build.
    const LiveCategoryColumn *column = nullptr;
    LiveTvFocusRegion focused = LiveTvFocusRegion::player;
    bool tvLayout = true;
    bool tvFullscreenOpen = false;
    bool searchSession = false;
    // The preview shows its error box; its Retry (inside the player's stop) has the focus.
    bool playerErrorShown = false;
    bool playerRetryFocused = false;
};

// The TV cursor of the Live TV screen: the category and the channel under the cursor (which play
// nothing until OK), the channel armed by the last OK, and the OK-hold tracking that turns a held
// OK into the favourite sheet. Also the keys of the mobile layout. UI thread only.
class LiveTvRemoteCursor {
public:
    static constexpr std::chrono::milliseconds okHoldDuration{2000};
    // Remotes that repeat key-down events while a key is held send them closer than this.
    static constexpr std::chrono::milliseconds okRepeatGap{700};

    // `clock` outlives the cursor. `onHoldTimer` runs when the 2-second hold timer expires; the
    // screen answers with holdTimerFired().
    explicit LiveTvRemoteCursor(Clock &clock = Clock::instance());
    ~LiveTvRemoteCursor();
    LiveTvRemoteCursor(const LiveTvRemoteCursor &) = delete;
    LiveTvRemoteCursor &operator=(const LiveTvRemoteCursor &) = delete;

    void setHoldTimerCallback(std::function<void()> callback) { m_onHoldTimer = std::move(callback); }

    [[nodiscard]] const std::optional<QString> &categoryCursorId() const { return m_categoryCursorId; }
    [[nodiscard]] const std::optional<QString> &channelCursorId() const { return m_channelCursorId; }
    [[nodiscard]] const std::optional<QString> &armedChannelId() const { return m_armedChannelId; }
    [[nodiscard]] bool isHoldTracked() const { return m_okHeldKey.has_value(); }
    void setCategoryCursor(std::optional<QString> id) { m_categoryCursorId = std::move(id); }
    void setChannelCursor(std::optional<QString> id) { m_channelCursorId = std::move(id); }
    void clearArmed() { m_armedChannelId.reset(); }

    // A key event from the screen's root: the favourite shortcut, the OK hold, then the TV
    // bindings (move, activate, back); in the mobile layout the player's few keys.
    [[nodiscard]] LiveTvRemoteCommands handleKey(const TvKeyEvent &event, const LiveTvRemoteContext &context);
    // The hold timer expired (through the callback).
    [[nodiscard]] LiveTvRemoteCommands holdTimerFired(const LiveTvRemoteContext &context);

    // The intents of the TV bindings.
    [[nodiscard]] LiveTvRemoteCommands move(int dx, int dy, const LiveTvRemoteContext &context);
    [[nodiscard]] LiveTvRemoteCommands activate(const LiveTvRemoteContext &context);
    [[nodiscard]] LiveTvRemoteCommands back(const LiveTvRemoteContext &context);
    // A panel takes the focus: hold ends, the armed channel is forgotten unless it is the
    // channel list.
    [[nodiscard]] LiveTvRemoteCommands requestPanelFocus(LiveTvFocusRegion region);

    // Row handlers of the TV layout (taps).
    [[nodiscard]] LiveTvRemoteCommands categoryActivated(const LiveCategory &category,
                                                         const LiveTvRemoteContext &context);
    [[nodiscard]] LiveTvRemoteCommands channelCursor(const LiveChannel &channel);
    [[nodiscard]] LiveTvRemoteCommands channelActivated(const LiveChannel &channel);

    // Keeping the cursor valid on every build of the TV layout.
    void ensureCursorIds(const LiveTvViewState &state, const LiveCategoryColumn &column);
    // When the column lacks the selected category: the favourites entry takes the cursor and the
    // returned id is to be selected after the frame.
    [[nodiscard]] std::optional<QString> syncSelectedCategoryIfNeeded(const LiveTvViewState &state,
                                                                      const LiveCategoryColumn &column);
    // After a fullscreen page: the cursor to the playing channel and the selected category.
    void syncToSelectedChannel(const LiveTvViewState &state);
    // The search is applied: the cursor on the search entry, no channel cursor.
    void applySearch(bool hasText);
    // The search mode opens from the search entry.
    void openSearchEntry();
    // The screen's search session ended.
    void searchClosed();
    void cancelHold();

    // The channels of the TV channel list: the cursor category's channels while the selection is
    // missing from the column, else the visible channels.
    [[nodiscard]] static LiveChannelRows displayChannels(const LiveTvViewState &state,
                                                            const LiveCategoryColumn &column, int categoryCursorIndex);
    // Positions of the cursors: 0 when none or not found, -1 for an empty list.
    [[nodiscard]] int categoryCursorIndex(const LiveCategoryColumn &column) const;
    [[nodiscard]] int channelCursorIndex(const LiveChannelRows &channels) const;
    // The channel of the favourite shortcut and the OK hold.
    [[nodiscard]] const LiveChannel *favoriteShortcutChannel(const LiveTvRemoteContext &context) const;

    [[nodiscard]] static bool isOkKey(TvLogicalKey key);
    [[nodiscard]] static bool isFavoriteShortcutKey(const TvKeyEvent &event);

private:
    [[nodiscard]] std::optional<LiveTvRemoteCommands> favoriteShortcut(const TvKeyEvent &event,
                                                                       const LiveTvRemoteContext &context) const;
    [[nodiscard]] std::optional<LiveTvRemoteCommands> okLongPress(const TvKeyEvent &event,
                                                                  const LiveTvRemoteContext &context);
    [[nodiscard]] std::optional<LiveTvRemoteCommands> playerRetryKey(const TvKeyEvent &event,
                                                                     const LiveTvRemoteContext &context);
    [[nodiscard]] LiveTvRemoteCommands mobileKey(const TvKeyEvent &event, const LiveTvRemoteContext &context);
    [[nodiscard]] LiveTvRemoteCommands fireLongPress(const LiveTvRemoteContext &context);
    void focusPanel(LiveTvRemoteCommands &commands, LiveTvFocusRegion region);
    void closeSearch(LiveTvRemoteCommands &commands, bool sessionExists, bool notifyController);
    void startHold(TvLogicalKey key);
    void startHoldTimer();
    [[nodiscard]] std::optional<LiveTvFocusRegion> panelTowards(LiveTvFocusRegion from, int dx) const;
    [[nodiscard]] LiveChannelRows channelList(const LiveTvRemoteContext &context) const;

    Clock &m_clock;
    std::function<void()> m_onHoldTimer;
    std::optional<QString> m_categoryCursorId;
    std::optional<QString> m_channelCursorId;
    std::optional<QString> m_armedChannelId;
    std::optional<TvLogicalKey> m_okHeldKey;
    std::optional<qint64> m_okPressStartedAt;
    std::optional<qint64> m_okLastEventAt;
    bool m_okLongPressFired = false;
    TimerHandle m_okLongPressTimer;
    mutable int m_channelIndexHint = 0;
};
