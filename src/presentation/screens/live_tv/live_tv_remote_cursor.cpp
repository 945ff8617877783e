/*
 * Turns remote key events and taps into LiveTvRemoteCommands that tell the caller what to do:
 * play, zap, focus a panel, open search, a sheet or fullscreen. handleKey is the entry for keys
 * and passes each event through a fixed chain of handlers, while the category and channel calls
 * serve direct activation. Between calls the class remembers its cursors as ids, the armed channel
 * and the state of an OK hold; lists, focus and playback come in with the context. Rows are looked
 * up from the ids when needed, so ensureCursorIds should run after the lists change, to replace
 * ids that have gone.
 */
#include "presentation/screens/live_tv/live_tv_remote_cursor.h"

#include "presentation/utils/tv_remote_key_matcher.h"

#include <algorithm>

namespace {

// The "Keyboard Application" usage: the context menu key.
constexpr quint32 contextMenuUsage = 0x00070065;

// Finds the row of a channel id, trying the hinted row first so that repeated lookups avoid the
// scan. The hint is checked against the id, so a stale one costs time but gives no wrong row. If
// an id occurs twice, a hint on the second row keeps it, while the scan returns the first. Gives
// -1 when the id is absent.
int indexOfChannel(const LiveChannelRows &channels, const QString &id, int hint)
{
    if (hint >= 0 && hint < channels.size() && channels.at(hint).id() == id)
        return hint;
    for (int i = 0; i < channels.size(); ++i) {
        if (channels.at(i).id() == id)
            return i;
    }
    return -1;
}

int indexOfCategory(const LiveCategoryColumn &column, const QString &id) { return int(column.indexOf(id)); }

bool isBackBinding(TvLogicalKey key)
{
    return key == TvLogicalKey::Escape || key == TvLogicalKey::Backspace || key == TvLogicalKey::GameButtonB;
}

} // namespace

LiveTvRemoteCursor::LiveTvRemoteCursor(Clock &clock)
    : m_clock(clock)
{}

// The timer's callback captures this object, so the timer must not outlive it.
LiveTvRemoteCursor::~LiveTvRemoteCursor() { m_okLongPressTimer.cancel(); }

bool LiveTvRemoteCursor::isOkKey(TvLogicalKey key) { return TvRemoteKeyMatcher::isShortcutActivationKey(key); }

bool LiveTvRemoteCursor::isFavoriteShortcutKey(const TvKeyEvent &event)
{
    if (event.physicalUsage == contextMenuUsage)
        return true;
    // The appended space makes the next test a match of the whole label: "Menu" becomes "menu "
    // and matches, while "Main Menu" becomes "main menu " and does not.
    const QString text = event.label.trimmed().toLower() + QLatin1Char(' ');
    // Qt names its context menu key "Menu".
    if (text == QStringLiteral("menu "))
        return true;
    static const QStringList needles{QStringLiteral("lang"),        QStringLiteral("language"),
                                     QStringLiteral("contextmenu"), QStringLiteral("context menu"),
                                     QStringLiteral("info"),        QStringLiteral("audiotrack"),
                                     QStringLiteral("audio track"), QStringLiteral("subtitle")};
    return TvRemoteKeyMatcher::containsAny(text, needles);
}

// The order of the handlers matters. The favourite shortcut comes first because it serves both
// layouts, and the mobile layout leaves before any hold tracking. The hold handler must see
// releases, so it runs before they are dropped; the retry handler must run before the arrows,
// because move() would claim Down and Up for itself.
LiveTvRemoteCommands LiveTvRemoteCursor::handleKey(const TvKeyEvent &event, const LiveTvRemoteContext &context)
{
    if (std::optional<LiveTvRemoteCommands> shortcut = favoriteShortcut(event, context))
        return *shortcut;
    if (!context.tvLayout)
        return mobileKey(event, context);
    if (std::optional<LiveTvRemoteCommands> hold = okLongPress(event, context))
        return *hold;
    if (event.kind == TvKeyKind::Up)
        return {};
    if (std::optional<LiveTvRemoteCommands> retry = playerRetryKey(event, context))
        return *retry;
    switch (event.logicalKey) {
    case TvLogicalKey::ArrowLeft: return move(-1, 0, context);
    case TvLogicalKey::ArrowRight: return move(1, 0, context);
    case TvLogicalKey::ArrowUp: return move(0, -1, context);
    case TvLogicalKey::ArrowDown: return move(0, 1, context);
    default: break;
    }
    if (isOkKey(event.logicalKey))
        return activate(context);
    if (isBackBinding(event.logicalKey))
        return back(context);
    return {};
}

std::optional<LiveTvRemoteCommands> LiveTvRemoteCursor::favoriteShortcut(const TvKeyEvent &event,
                                                                         const LiveTvRemoteContext &context) const
{
    // Repeats and releases of the shortcut key fall through to the later handlers, so holding it
    // asks for the sheet once.
    if (event.kind != TvKeyKind::Down || !isFavoriteShortcutKey(event))
        return std::nullopt;
    LiveTvRemoteCommands commands;
    // The press counts as handled even when there is no channel to offer.
    commands.handled = true;
    if (const LiveChannel *channel = favoriteShortcutChannel(context)) {
        commands.registerInteraction = true;
        commands.favoriteSheetChannelId = channel->id();
    }
    return commands;
}

// The preview's error box: Down from the player reaches its Retry and Up comes back (the
// directional focus moves between the two); OK on Retry retries instead of opening fullscreen.
std::optional<LiveTvRemoteCommands> LiveTvRemoteCursor::playerRetryKey(const TvKeyEvent &event,
                                                                       const LiveTvRemoteContext &context)
{
    if (context.focused != LiveTvFocusRegion::player || context.tvFullscreenOpen)
        return std::nullopt;
    const bool towardsRetry = event.logicalKey == TvLogicalKey::ArrowDown && context.playerErrorShown
                              && !context.playerRetryFocused;
    const bool backFromRetry = event.logicalKey == TvLogicalKey::ArrowUp && context.playerRetryFocused;
    // handled is not set here, so the key stays free for the directional focus to act on.
    if (towardsRetry || backFromRetry) {
        cancelHold();
        LiveTvRemoteCommands commands;
        commands.registerInteraction = true;
        return commands;
    }
    if (context.playerRetryFocused && isOkKey(event.logicalKey)) {
        LiveTvRemoteCommands commands;
        commands.handled = true;
        commands.registerInteraction = true;
        // A held OK keeps being consumed by Retry, but its repeats do not start further retries.
        commands.retryPlayback = event.kind == TvKeyKind::Down;
        return commands;
    }
    return std::nullopt;
}

// Any press or repeat counts as interaction, but keys are consumed only while the player has
// focus. There Up and Down zap by one channel, also on repeats, and Left goes to the channel list.
LiveTvRemoteCommands LiveTvRemoteCursor::mobileKey(const TvKeyEvent &event, const LiveTvRemoteContext &context)
{
    LiveTvRemoteCommands commands;
    if (event.kind == TvKeyKind::Up)
        return commands;
    commands.registerInteraction = true;
    if (context.focused != LiveTvFocusRegion::player)
        return commands;
    switch (event.logicalKey) {
    case TvLogicalKey::ArrowUp: commands.zapStep = -1; break;
    case TvLogicalKey::ArrowDown: commands.zapStep = 1; break;
    case TvLogicalKey::ArrowLeft: focusPanel(commands, LiveTvFocusRegion::channels); break;
    default: return commands;
    }
    commands.handled = true;
    return commands;
}

// Records the start of a hold without starting the timer. The timer waits for a second event of
// the same hold, so one short press cannot turn into a long press.
void LiveTvRemoteCursor::startHold(TvLogicalKey key)
{
    const qint64 now = m_clock.nowMs();
    m_okHeldKey = key;
    m_okPressStartedAt = now;
    m_okLastEventAt = now;
    m_okLongPressFired = false;
    m_okLongPressTimer.cancel();
}

void LiveTvRemoteCursor::startHoldTimer()
{
    // A running timer is left alone. Restarting it on each repeat would push the deadline back for
    // as long as repeats arrive.
    if (m_okLongPressTimer.isActive())
        return;
    // The callback passes no context, since focus and lists may have changed by the time it runs;
    // holdTimerFired takes the context of that moment.
    m_okLongPressTimer = m_clock.singleShot(okHoldDuration, [this] {
        if (m_onHoldTimer)
            m_onHoldTimer();
    });
}

void LiveTvRemoteCursor::cancelHold()
{
    m_okLongPressTimer.cancel();
    m_okHeldKey.reset();
    m_okPressStartedAt.reset();
    m_okLastEventAt.reset();
    m_okLongPressFired = false;
}

// Tracks OK while a channel row has focus. No value means the key is not part of a hold and the
// normal bindings go on; a returned command, even one that asks for nothing, consumes the event so
// that a held key does not activate the channel again and again.
std::optional<LiveTvRemoteCommands> LiveTvRemoteCursor::okLongPress(const TvKeyEvent &event,
                                                                    const LiveTvRemoteContext &context)
{
    if (!isOkKey(event.logicalKey) || context.tvFullscreenOpen || context.focused != LiveTvFocusRegion::channels)
        return std::nullopt;
    const qint64 now = m_clock.nowMs();
    const bool sameHold = m_okHeldKey && *m_okHeldKey == event.logicalKey;
    LiveTvRemoteCommands commands;
    commands.handled = true;
    switch (event.kind) {
    case TvKeyKind::Down:
        // Some holds arrive as a series of Down events. A Down of the same key within okRepeatGap
        // of the last event continues the hold, a gap exactly that long included; a longer gap, or
        // another key, is a new press. This also recovers when a release never arrived.
        if (!sameHold || !m_okLastEventAt || now - *m_okLastEventAt > okRepeatGap.count()) {
            startHold(event.logicalKey);
            // A new press: the OK binding runs.
            return std::nullopt;
        }
        m_okLastEventAt = now;
        startHoldTimer();
        break;
    case TvKeyKind::Repeat:
        // A repeat without a known press, for instance after a focus change cleared the hold,
        // starts a new hold but is swallowed, so it does not activate the row that has just
        // received focus.
        if (!sameHold) {
            startHold(event.logicalKey);
            startHoldTimer();
            return commands;
        }
        m_okLastEventAt = now;
        startHoldTimer();
        break;
    case TvKeyKind::Up:
        if (sameHold)
            cancelHold();
        return commands;
    }
    // The time runs from the first press, not from the last repeat, so a repeat can trigger the
    // long press before the timer does. The fired flag limits it to once per hold.
    if (!m_okLongPressFired && m_okPressStartedAt && now - *m_okPressStartedAt >= okHoldDuration.count())
        return fireLongPress(context);
    return commands;
}

LiveTvRemoteCommands LiveTvRemoteCursor::holdTimerFired(const LiveTvRemoteContext &context)
{
    // Repeats after a long press may start the timer again, so a late timer must do nothing once
    // the hold has fired or ended.
    if (!m_okHeldKey || m_okLongPressFired)
        return {};
    return fireLongPress(context);
}

LiveTvRemoteCommands LiveTvRemoteCursor::fireLongPress(const LiveTvRemoteContext &context)
{
    // The flag is set before the focus check, so a hold that ran out elsewhere is spent and does
    // not fire if focus returns.
    m_okLongPressFired = true;
    m_okLongPressTimer.cancel();
    LiveTvRemoteCommands commands;
    commands.handled = true;
    if (context.tvFullscreenOpen || context.focused != LiveTvFocusRegion::channels)
        return commands;
    if (const LiveChannel *channel = favoriteShortcutChannel(context))
        commands.favoriteSheetChannelId = channel->id();
    // The press that began this hold already ran activate() and armed the channel. Disarming it
    // keeps the next OK from opening fullscreen.
    m_armedChannelId.reset();
    commands.registerInteraction = true;
    return commands;
}

// The panels stand in the order categories, channels, player. No value means there is no panel on
// that side.
std::optional<LiveTvFocusRegion> LiveTvRemoteCursor::panelTowards(LiveTvFocusRegion from, int dx) const
{
    using R = LiveTvFocusRegion;
    if (dx < 0) {
        if (from == R::channels)
            return R::categories;
        if (from == R::player)
            return R::channels;
        return std::nullopt;
    }
    if (from == R::categories)
        return R::channels;
    if (from == R::channels)
        return R::player;
    return std::nullopt;
}

LiveTvRemoteCommands LiveTvRemoteCursor::requestPanelFocus(LiveTvFocusRegion region)
{
    LiveTvRemoteCommands commands;
    commands.handled = true;
    focusPanel(commands, region);
    return commands;
}

// Each panel change ends a running hold. Leaving the channels also disarms, so the second OK that
// opens fullscreen has to follow the first without a visit to another panel.
void LiveTvRemoteCursor::focusPanel(LiveTvRemoteCommands &commands, LiveTvFocusRegion region)
{
    cancelHold();
    if (region != LiveTvFocusRegion::channels)
        m_armedChannelId.reset();
    commands.focusPanel = region;
}

// Does nothing without a session, so callers can pass the context's flag unchecked and the channel
// cursor survives when no search was open.
void LiveTvRemoteCursor::closeSearch(LiveTvRemoteCommands &commands, bool sessionExists, bool notifyController)
{
    if (!sessionExists)
        return;
    searchClosed();
    commands.closeSearch = true;
    commands.notifyController = notifyController;
}

// Moves focus sideways between panels or the cursor up and down within the focused list. Both
// lists stop at their ends instead of wrapping.
LiveTvRemoteCommands LiveTvRemoteCursor::move(int dx, int dy, const LiveTvRemoteContext &context)
{
    cancelHold();
    LiveTvRemoteCommands commands;
    commands.handled = true;
    commands.registerInteraction = true;
    if (dx != 0) {
        const std::optional<LiveTvFocusRegion> target =
            context.tvFullscreenOpen ? std::nullopt : panelTowards(context.focused, dx);
        if (target) {
            focusPanel(commands, *target);
        } else if (dx < 0) {
            // Left with no panel to go to is offered to the shell's sidebar, and the key is left
            // unhandled. Right at the edge is consumed without effect.
            commands.focusShellSidebar = true;
            commands.handled = false;
        }
    }
    if (dy == 0 || context.tvFullscreenOpen || !context.state)
        return commands;
    if (context.focused == LiveTvFocusRegion::channels) {
        const LiveChannelRows &channels = context.state->visibleChannels();
        const int position = channels.isEmpty() ? -1 : channelCursorIndex(channels);
        if (position < 0)
            return commands;
        // With 3 rows and the cursor on row 2, Down gives clamp(3, 0, 2) = 2: the id stays the
        // same, cursorChanged is false and an armed channel stays armed.
        const int next = std::clamp(position + dy, 0, int(channels.size()) - 1);
        const QString id = channels.at(next).id();
        commands.cursorChanged = m_channelCursorId != id;
        m_channelCursorId = id;
        m_channelIndexHint = next;
        if (m_armedChannelId != id)
            m_armedChannelId.reset();
        commands.focusRegion = LiveTvFocusRegion::channels;
    } else if (context.focused == LiveTvFocusRegion::categories && context.column) {
        const LiveCategoryColumn &column = *context.column;
        const int position = categoryCursorIndex(column);
        if (position < 0)
            return commands;
        const int next = std::clamp(position + dy, 0, int(column.size()) - 1);
        // At either end of the column nothing changes, so no focus command is issued, unlike in
        // the channel list.
        if (next == position)
            return commands;
        m_categoryCursorId = column.at(next).id;
        m_armedChannelId.reset();
        commands.cursorChanged = true;
        focusPanel(commands, LiveTvFocusRegion::categories);
    }
    return commands;
}

// Runs OK for the focused panel. In TV fullscreen it shows the top bar whatever the panel, and the
// cursors and the armed channel stay as they are.
LiveTvRemoteCommands LiveTvRemoteCursor::activate(const LiveTvRemoteContext &context)
{
    LiveTvRemoteCommands commands;
    commands.handled = true;
    commands.registerInteraction = true;
    if (context.tvFullscreenOpen) {
        commands.showTopBar = true;
        return commands;
    }
    if (!context.state)
        return commands;
    const LiveTvViewState &state = *context.state;
    switch (context.focused) {
    case LiveTvFocusRegion::channels: {
        const LiveChannelRows &channels = state.visibleChannels();
        const int position = channels.isEmpty() ? -1 : channelCursorIndex(channels);
        if (position < 0)
            return commands;
        const LiveChannel &channel = channels.at(position);
        m_channelCursorId = channel.id();
        // A channel that is still loading counts as playing, so a quick second OK opens fullscreen
        // instead of starting it again.
        const bool playing = state.selectedChannelId == channel.id() && (state.isVideoVisible || state.isPlayerLoading);
        // OK on an idle channel A plays and arms it; OK again opens fullscreen and disarms it.
        // Back in the list, the next OK shows the top bar and arms A again, and one more reopens
        // fullscreen.
        if (playing && m_armedChannelId == channel.id()) {
            commands.openFullscreen = true;
        } else if (playing) {
            commands.showTopBar = true;
        } else {
            commands.playChannelId = channel.id();
        }
        m_armedChannelId = channel.id();
        if (commands.openFullscreen)
            m_armedChannelId.reset();
        return commands;
    }
    case LiveTvFocusRegion::categories: {
        if (!context.column || context.column->isEmpty())
            return commands;
        const int position = categoryCursorIndex(*context.column);
        const LiveCategory &category = context.column->at(position);
        // The search entry is not a category to select: it returns before closeSearch, so a search
        // already open is kept.
        if (category.id == LiveTvIds::search) {
            openSearchEntry();
            commands.openSearchKeyboard = true;
            return commands;
        }
        m_categoryCursorId = category.id;
        // A different category brings a different list, so the channel cursor starts over;
        // choosing the current category again keeps it unless a search closes.
        if (category.id != state.selectedCategoryId)
            m_channelCursorId.reset();
        m_armedChannelId.reset();
        closeSearch(commands, context.searchSession, false);
        commands.selectCategoryId = category.id;
        focusPanel(commands, LiveTvFocusRegion::categories);
        return commands;
    }
    case LiveTvFocusRegion::player:
        m_armedChannelId.reset();
        commands.openFullscreen = true;
        return commands;
    }
    return commands;
}

// Steps back one level at a time: fullscreen, then search, then the screen itself. In the last
// case the key stays unhandled alongside the request to pop.
LiveTvRemoteCommands LiveTvRemoteCursor::back(const LiveTvRemoteContext &context)
{
    cancelHold();
    LiveTvRemoteCommands commands;
    commands.handled = true;
    if (context.tvFullscreenOpen) {
        commands.exitFullscreen = true;
    } else if (context.searchSession) {
        closeSearch(commands, true, true);
        focusPanel(commands, LiveTvFocusRegion::categories);
    } else {
        commands.handled = false;
        commands.popNavigator = true;
    }
    return commands;
}

// Direct activation of a category. Unlike OK in activate(), it drops the channel cursor even when
// the category was already selected. The armed channel is cleared by openSearchEntry or
// focusPanel, depending on the branch.
LiveTvRemoteCommands LiveTvRemoteCursor::categoryActivated(const LiveCategory &category,
                                                           const LiveTvRemoteContext &context)
{
    m_categoryCursorId = category.id;
    m_channelCursorId.reset();
    LiveTvRemoteCommands commands;
    commands.handled = true;
    commands.cursorChanged = true;
    if (category.id == LiveTvIds::search) {
        openSearchEntry();
        commands.openSearchKeyboard = true;
        return commands;
    }
    closeSearch(commands, context.searchSession, false);
    commands.selectCategoryId = category.id;
    focusPanel(commands, LiveTvFocusRegion::categories);
    return commands;
}

LiveTvRemoteCommands LiveTvRemoteCursor::channelCursor(const LiveChannel &channel)
{
    // Compared before the id is overwritten; afterwards the two would always be equal.
    const bool changed = m_channelCursorId != channel.id();
    m_channelCursorId = channel.id();
    LiveTvRemoteCommands commands = requestPanelFocus(LiveTvFocusRegion::channels);
    commands.cursorChanged = changed;
    return commands;
}

// Plays without arming, so if the channel was not armed before, the next OK on it while it plays
// shows the top bar rather than fullscreen.
LiveTvRemoteCommands LiveTvRemoteCursor::channelActivated(const LiveChannel &channel)
{
    LiveTvRemoteCommands commands = channelCursor(channel);
    commands.playChannelId = channel.id();
    return commands;
}

// Repairs cursors whose row has gone and leaves valid ones alone. A lost category cursor goes to
// the selected category, else to the first entry; a lost channel cursor goes to the selected
// channel if it is visible, else to the first row. An empty list clears its cursor.
void LiveTvRemoteCursor::ensureCursorIds(const LiveTvViewState &state, const LiveCategoryColumn &column)
{
    if (column.isEmpty()) {
        m_categoryCursorId.reset();
    } else if (!m_categoryCursorId || indexOfCategory(column, *m_categoryCursorId) < 0) {
        m_categoryCursorId =
            indexOfCategory(column, state.selectedCategoryId) >= 0 ? state.selectedCategoryId : column.first().id;
    }
    const LiveChannelRows &visible = state.visibleChannels();
    if (visible.isEmpty()) {
        m_channelCursorId.reset();
        return;
    }
    if (m_channelCursorId && indexOfChannel(visible, *m_channelCursorId, m_channelIndexHint) >= 0)
        return;
    if (state.selectedChannelId && state.selectedVisibleChannelIndex() >= 0)
        m_channelCursorId = state.selectedChannelId;
    else
        m_channelCursorId = visible.first().id();
}

// When the column no longer holds the selected category, returns the first entry other than search
// for the caller to select, and moves the category cursor there. Gives no value when nothing needs
// to change or the column has no such entry.
std::optional<QString> LiveTvRemoteCursor::syncSelectedCategoryIfNeeded(const LiveTvViewState &state,
                                                                        const LiveCategoryColumn &column)
{
    if (column.isEmpty() || indexOfCategory(column, state.selectedCategoryId) >= 0)
        return std::nullopt;
    for (const LiveCategory &category : column) {
        if (category.id == LiveTvIds::search)
            continue;
        m_categoryCursorId = category.id;
        m_channelCursorId.reset();
        return category.id;
    }
    return std::nullopt;
}

void LiveTvRemoteCursor::syncToSelectedChannel(const LiveTvViewState &state)
{
    // A selected channel outside the visible list leaves the channel cursor where it was.
    if (state.selectedChannelId && state.selectedVisibleChannelIndex() >= 0)
        m_channelCursorId = state.selectedChannelId;
    m_categoryCursorId = state.isSearching() ? LiveTvIds::search : state.selectedCategoryId;
    m_armedChannelId.reset();
}

void LiveTvRemoteCursor::applySearch(bool hasText)
{
    if (hasText)
        m_categoryCursorId = LiveTvIds::search;
    // New results replace the list, and a cleared channel cursor reads as row 0, so browsing
    // starts at the top.
    m_channelCursorId.reset();
    m_armedChannelId.reset();
}

void LiveTvRemoteCursor::openSearchEntry()
{
    m_categoryCursorId = LiveTvIds::search;
    m_armedChannelId.reset();
}

void LiveTvRemoteCursor::searchClosed()
{
    m_channelCursorId.reset();
    m_armedChannelId.reset();
}

// Normally the visible channels. If the selected category is missing from the column, the list
// follows the category under the cursor instead, with the favourites folder taken from its own
// list. The search entry has no list of its own and falls back to the visible channels.
LiveChannelRows LiveTvRemoteCursor::displayChannels(const LiveTvViewState &state, const LiveCategoryColumn &column,
                                                       int categoryCursorIndex)
{
    if (!column.isEmpty() && indexOfCategory(column, state.selectedCategoryId) < 0 && categoryCursorIndex >= 0
        && categoryCursorIndex < column.size() && column.at(categoryCursorIndex).id != LiveTvIds::search) {
        const QString id = column.at(categoryCursorIndex).id;
        if (id == LiveTvIds::favorites)
            return state.favoriteChannels();
        return state.channelIndex().channelsInCategory(id);
    }
    return state.visibleChannels();
}

int LiveTvRemoteCursor::categoryCursorIndex(const LiveCategoryColumn &column) const
{
    if (column.isEmpty())
        return -1;
    if (!m_categoryCursorId)
        return 0;
    // An id that is not in the column reads as row 0, so -1 means an empty column and nothing
    // else.
    return std::max(0, indexOfCategory(column, *m_categoryCursorId));
}

int LiveTvRemoteCursor::channelCursorIndex(const LiveChannelRows &channels) const
{
    if (channels.isEmpty())
        return -1;
    if (!m_channelCursorId)
        return 0;
    const int index = indexOfChannel(channels, *m_channelCursorId, m_channelIndexHint);
    // A found row is kept as the hint for the next lookup. A miss leaves the old hint, and the
    // result falls back to row 0.
    if (index >= 0)
        m_channelIndexHint = index;
    return std::max(0, index);
}

LiveChannelRows LiveTvRemoteCursor::channelList(const LiveTvRemoteContext &context) const
{
    if (!context.state || !context.column)
        return {};
    return displayChannels(*context.state, *context.column, categoryCursorIndex(*context.column));
}

// Chooses the channel for the favourite sheet: the one under the cursor while the TV channel list
// has focus, otherwise the selected one. The selected one also steps in when the cursor's id is
// not in the shown list. The result may be null.
const LiveChannel *LiveTvRemoteCursor::favoriteShortcutChannel(const LiveTvRemoteContext &context) const
{
    if (!context.state)
        return nullptr;
    if (context.tvLayout && context.focused == LiveTvFocusRegion::channels && m_channelCursorId) {
        const LiveChannelRows channels = channelList(context);
        const int index = indexOfChannel(channels, *m_channelCursorId, m_channelIndexHint);
        if (index >= 0) {
            // The channel lives in the view state's lists; find it there so the pointer stays valid.
            const QString id = channels.at(index).id();
            if (const LiveChannel *found = findLiveChannel(context.state->channels(), id))
                return found;
            if (const LiveChannel *found = findLiveChannel(context.state->favoriteChannels(), id))
                return found;
        }
    }
    return context.state->selectedChannel();
}
