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
        // In place of `channels`: an index of them built beforehand (off the UI thread).
        std::shared_ptr<const LiveChannelIndex> channelIndex{};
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
    };

    LiveTvViewState();

    [[nodiscard]] LiveTvViewState copyWith(Changes changes) const;

    [[nodiscard]] const QList<LiveChannel> &channels() const { return m_channels->channels(); }
    [[nodiscard]] const QList<LiveChannel> &favoriteChannels() const { return m_favorites->channels(); }
    [[nodiscard]] const LiveChannelIndex &channelIndex() const { return *m_channels; }
    [[nodiscard]] const LiveChannelIndex &favoriteIndex() const { return *m_favorites; }

    [[nodiscard]] bool isSearching() const;
    // The first channel of `channels`, else of `favoriteChannels`, with the selected id.
    [[nodiscard]] const LiveChannel *selectedChannel() const;
    // The search result while searching; else the favourites, all channels (both the stored lists
    // themselves) or the channels of the selected category.
    [[nodiscard]] const QList<LiveChannel> &visibleChannels() const;
    // Position of the selected channel in visibleChannels(), or -1.
    [[nodiscard]] int selectedVisibleChannelIndex() const;

private:
    struct Memo {
        std::optional<QList<LiveChannel>> visible;
        bool selectedIndexKnown = false;
        int selectedIndex = -1;
    };

    std::shared_ptr<const LiveChannelIndex> m_channels;
    std::shared_ptr<const LiveChannelIndex> m_favorites;
    mutable std::shared_ptr<Memo> m_memo;
};

// The first channel of `list` with this id, or nullptr.
[[nodiscard]] const LiveChannel *findLiveChannel(const QList<LiveChannel> &list, const QString &id);
