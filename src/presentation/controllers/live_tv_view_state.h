#pragma once

#include "presentation/controllers/live_channel_index.h"
#include "presentation/live_tv/models/live_tv_models.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The focused panel of the Live TV screen.
enum class LiveTvFocusRegion { player, categories, channels };

// "LiveTvFocusRegion.player", ...
[[nodiscard]] QString liveTvFocusRegionText(LiveTvFocusRegion region);

namespace LiveTvIds {
inline const QString all = QStringLiteral("all");
inline const QString favorites = QStringLiteral("__favorites__");
inline const QString search = QStringLiteral("__live_tv_search__");
} // namespace LiveTvIds

// The immutable state of the Live TV section. Lists are shared between copies; the channels
// shown for the current category or search are computed once per state and shared by every copy
// that keeps the channels, favourites, category and search text, so publishing the top bar or an
// interaction hands QML the same list object.
class LiveTvViewState {
public:
    bool isCatalogLoading = false;
    std::optional<QString> catalogErrorMessage;
    bool isPlayerLoading = false;
    bool isReconnectPending = false;
    // Never set: failures show the reconnecting state instead.
    std::optional<QString> playerErrorMessage;
    bool isVideoVisible = false;
    bool isTopBarVisible = true;
    bool isInitialized = false;
    bool isEnrichingSelectedChannelVariants = false;
    QList<LiveCategory> categories;
    std::optional<LiveSourceType> sourceType;
    std::optional<QString> sourceName;
    std::optional<QString> catalogInfoMessage;
    QString selectedCategoryId = LiveTvIds::all;
    std::optional<QString> selectedChannelId;
    std::optional<QString> selectedVariantId;
    LiveTvFocusRegion focusRegion = LiveTvFocusRegion::player;
    // Monotonic milliseconds of the clock (Clock::nowMs) of the last registered interaction.
    std::optional<qint64> lastInteractionAt;
    QString searchQuery;

    // What a copy changes; a value not given keeps the old one, a clear flag wins over a value.
    struct Changes {
        std::optional<bool> isCatalogLoading{};
        std::optional<QString> catalogErrorMessage{};
        std::optional<bool> isPlayerLoading{};
        std::optional<bool> isReconnectPending{};
        std::optional<bool> isVideoVisible{};
        std::optional<bool> isTopBarVisible{};
        std::optional<bool> isInitialized{};
        std::optional<bool> isEnrichingSelectedChannelVariants{};
        std::optional<QList<LiveCategory>> categories{};
        std::optional<QList<LiveChannel>> channels{};
        std::optional<QList<LiveChannel>> favoriteChannels{};
        std::optional<QString> selectedCategoryId{};
        std::optional<QString> selectedChannelId{};
        std::optional<QString> selectedVariantId{};
        std::optional<LiveSourceType> sourceType{};
        std::optional<QString> sourceName{};
        std::optional<QString> catalogInfoMessage{};
        std::optional<LiveTvFocusRegion> focusRegion{};
        std::optional<qint64> lastInteractionAt{};
        std::optional<QString> searchQuery{};
        bool clearCatalogErrorMessage = false;
        bool clearCatalogInfoMessage = false;
        bool clearSelectedChannelId = false;
        bool clearSelectedVariantId = false;
        bool clearSearchQuery = false;
        bool clearPlayerErrorMessage = false;
        // A prebuilt index of the channels, in place of `channels`.
        std::shared_ptr<const LiveChannelIndex> channelIndex{};
    };

    // How the visible list came from the one before: the same rows with one replaced.
    struct VisiblePatch {
        const void *from = nullptr; // identity() of the earlier visible list
        qsizetype row = -1;
    };

    LiveTvViewState();

    [[nodiscard]] LiveTvViewState copyWith(Changes changes) const;
    // copyWith(changes), then `channel` in place of the first channel with its id in both lists.
    // Nothing else moves, so the visible list is patched, not made again; a channel that is
    // already there as it is (a copy of the stored one) leaves the lists as they are.
    [[nodiscard]] LiveTvViewState withChannelReplaced(const LiveChannel &channel, Changes changes) const;
    [[nodiscard]] LiveTvViewState withChannelReplaced(const LiveChannel &channel) const;

    [[nodiscard]] const QList<LiveChannel> &channels() const { return m_channels->channels(); }
    [[nodiscard]] const QList<LiveChannel> &favoriteChannels() const { return m_favorites->channels(); }
    [[nodiscard]] const LiveChannelIndex &channelIndex() const { return *m_channels; }
    [[nodiscard]] const LiveChannelIndex &favoriteIndex() const { return *m_favorites; }

    [[nodiscard]] bool isSearching() const;
    // The first channel of `channels`, else of `favoriteChannels`, with the selected id.
    [[nodiscard]] const LiveChannel *selectedChannel() const;
    // The search result while searching; else the favourites, all channels (both the stored lists
    // themselves) or the channels of the selected category.
    // Search results are rows of the stored lists: no channel is copied.
    [[nodiscard]] const LiveChannelRows &visibleChannels() const;
    // Position of the selected channel in visibleChannels(), or -1.
    [[nodiscard]] int selectedVisibleChannelIndex() const;
    // This state holds a list of at least `from` channels that `next` does not share (a
    // replaced catalogue, a search result or category no longer shown): whoever drops this
    // state last frees it, so drop it on a worker.
    [[nodiscard]] bool holdsBigListsApartFrom(const LiveTvViewState &next, qsizetype from) const;
    // The visible list when it has been computed, else nullptr.
    [[nodiscard]] const LiveChannelRows *computedVisibleChannels() const
    {
        return m_memo->visible ? &*m_memo->visible : nullptr;
    }
    // Set when this state came from withChannelReplaced(), the visible list is the earlier one
    // with one row replaced, and that earlier list is still held by a state.
    [[nodiscard]] std::optional<VisiblePatch> visiblePatch() const;

private:
    struct Memo {
        std::optional<LiveChannelRows> visible;
        bool selectedIndexKnown = false;
        int selectedIndex = -1;
        std::optional<VisiblePatch> patch;
        // Holds the earlier list while it lives.
        std::weak_ptr<const void> patchOwner;
    };

    std::shared_ptr<const LiveChannelIndex> m_channels;
    std::shared_ptr<const LiveChannelIndex> m_favorites;
    mutable std::shared_ptr<Memo> m_memo;
};

// The first channel of `list` with this id, or nullptr.
[[nodiscard]] const LiveChannel *findLiveChannel(const QList<LiveChannel> &list, const QString &id);
