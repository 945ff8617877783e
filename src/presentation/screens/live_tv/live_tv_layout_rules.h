#pragma once

// Rules of the Live TV screen's views that depend on the viewport or the shown state: layout
// choice, column widths, row sizes, list centring, the titles and empty texts of the lists, tile
// badges, the programme lines of the preview and what the preview's taps and keys do. Pure
// functions; the views bind to them through LiveTvScreenState.

#include "presentation/models/app_ui_mode.h"
#include "presentation/controllers/live_tv_view_state.h"
#include "presentation/live_tv/models/live_category_column.h"
#include "presentation/live_tv/models/live_tv_models.h"
#include "presentation/models/favorite_models.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace LiveTvLayout {

// Widths of the two TV list columns for the width inside the outer margin.
struct TvColumnWidths {
    double categoryWidth = 0;
    double channelWidth = 0;

    [[nodiscard]] static TvColumnWidths resolve(double width);
    friend bool operator==(const TvColumnWidths &, const TvColumnWidths &) = default;
};

inline constexpr double tvOuterMargin = 12;
inline constexpr double tvColumnGap = 12;
inline constexpr double tvMinimumPlayerWidth = 320;

// The row of TV columns: never narrower than both lists, the gaps and a 320-wide player.
[[nodiscard]] double tvColumnsRowWidth(double availableWidth, TvColumnWidths widths);
// Height of the mobile preview for the body width: 0.62 x width within 240..360.
[[nodiscard]] double mobilePlayerHeight(double bodyWidth);
// TV form: the TV mode and, for a bounded size, the wide-sidebar rule; an unbounded size (a side
// that is infinite or not a number) counts as wide.
[[nodiscard]] bool isTvLayoutForConstraints(AppUiMode mode, double width, double height);

// The scale of TV rows and headers for a row height: extent / 50.
[[nodiscard]] double tvRowScale(double itemExtent);
// Header text of the TV panels: 12 x scale within 11..14.
[[nodiscard]] double tvHeaderTextSize(double itemExtent);

// Space above the first and below the last row of a centred list, so that row i sits in the
// middle at offset i x extent.
[[nodiscard]] double centeredListInset(double availableHeight, double itemExtent);
[[nodiscard]] double centeredListOffset(int index, double itemExtent);

struct TvRowMetrics {
    double radius = 0;
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double iconSize = 0;
    double nameTextSize = 0;
    double countTextSize = 0; // category rows only
    double heartButton = 0;   // channel rows only
    double heartIcon = 0;     // channel rows only
    friend bool operator==(const TvRowMetrics &, const TvRowMetrics &) = default;
};
[[nodiscard]] TvRowMetrics tvCategoryRowMetrics(double itemExtent);
[[nodiscard]] TvRowMetrics tvChannelRowMetrics(double itemExtent);

enum class RowLook { strong, selected, plain };
[[nodiscard]] RowLook tvRowLook(bool isSelected, bool isCursor, bool panelHasFocus);

// Channel name marquee: whether it scrolls and the length of one cycle (pause included).
inline constexpr int marqueeGap = 30;
inline constexpr int marqueePauseMs = 900;
[[nodiscard]] bool marqueeScrolls(bool active, double textWidth, double availableWidth);
[[nodiscard]] int marqueeCycleMs(double textWidth);

struct LogoMetrics {
    double spinner = 0;
    double radius = 0;
    double icon = 0;
    friend bool operator==(const LogoMetrics &, const LogoMetrics &) = default;
};
[[nodiscard]] LogoMetrics channelLogoMetrics(double size);

// The integer linking a channel to its stored favourite: its stream id when above 0, else a
// 31-bit FNV-1a style hash of its id text (0 becomes 1; an empty id gives 2166136261).
[[nodiscard]] qint64 stableLiveChannelFavoriteId(const LiveChannel &channel);
[[nodiscard]] bool isFavoriteChannel(const LiveChannel &channel, const QSet<qint64> &favoriteIds);
// The favourites folder: per stored favourite (newest first) the catalogue channel with its
// favourite id, else a channel playing the stored URL; favourites without either are left out.
[[nodiscard]] QList<LiveChannel> favoriteFolderChannels(const QList<FavoriteLiveChannel> &favorites,
                                                        const QString &favoritesLabel,
                                                        const QList<LiveChannel> &catalogue);

// The TV category column: the search entry, the favourites folder, then the catalogue's
// categories without a favourites entry and with "all" renamed (the catalogue's list itself when
// it holds neither).
[[nodiscard]] LiveCategoryColumn buildDisplayCategoriesForTv(const LiveTvViewState &state, const QString &searchLabel,
                                                              const QString &favoritesLabel,
                                                              const QString &allChannelsLabel);
// The mobile chip row: the favourites folder, then the catalogue's categories without "all" and
// without a favourites entry.
[[nodiscard]] LiveCategoryColumn buildDisplayCategoriesForMobile(const LiveTvViewState &state,
                                                                  const QString &favoritesLabel);

// The category whose channels the TV channel column shows.
[[nodiscard]] QString tvActiveCategoryId(const LiveTvViewState &state, const LiveCategoryColumn &displayCategories,
                                         int categoryCursorIndex);
// The channels of the TV channel column for that category.
[[nodiscard]] LiveChannelRows tvShownChannels(const LiveTvViewState &state, const QString &activeCategoryId);

// A text shown with its translation key and English fallback.
struct KeyedText {
    QString key;
    QString english;
    friend bool operator==(const KeyedText &, const KeyedText &) = default;
};
// Title of the TV channel column: search results, else the active category's name (key empty,
// plain text), else "Channels".
[[nodiscard]] KeyedText tvChannelColumnTitle(bool isSearching, const std::optional<QString> &activeCategoryName);
[[nodiscard]] KeyedText tvChannelColumnEmptyText(bool isSearching);
[[nodiscard]] KeyedText mobilePanelTitle(const LiveTvViewState &state);
[[nodiscard]] KeyedText mobilePanelEmptyText(const LiveTvViewState &state);

// "News (12)", or the name alone for a count of 0.
[[nodiscard]] QString chipLabel(const LiveCategory &category);
// "4 qualities" for two or more playback variants, else empty.
[[nodiscard]] QString qualityBadge(const LiveChannel &channel);
[[nodiscard]] bool hasHevcVariant(const LiveChannel &channel);

// The programme line of the preview's strip (flat metadata values only).
[[nodiscard]] std::optional<QString> panelProgramDetails(const LiveChannel *channel);
// The programme of the top bar (also nested programme objects and lists).
[[nodiscard]] std::optional<QString> topBarProgramDetails(const LiveChannel *channel);
// Category, programme and source joined by "  |  ".
[[nodiscard]] QString topBarFactsLine(const LiveChannel *channel, const QString &sourceName);

// What a tap, OK or double tap on the preview does.
enum class PlayerAction { toggleTopBar, zapNext, enterTvFullscreen, openMobileFullscreen };
enum class PlayerGesture { tap, activate, doubleTap };
struct PlayerActionInputs {
    bool isTvLayout = false;
    bool playbackShown = false;
    bool hasTvFullscreen = false;
    bool hasMobileFullscreen = false;
};
[[nodiscard]] PlayerAction playerActionFor(PlayerGesture gesture, PlayerActionInputs inputs);
// A channel is selected and its video shows or loads.
[[nodiscard]] bool isPlaybackShown(const LiveTvViewState &state);

// Scrolling the mobile channel list to the selected channel.
enum class ScrollMotion { none, animate, jump };
// Below 28 px nothing, above 400 px a jump, else a 180 ms animation.
[[nodiscard]] ScrollMotion mobileScrollMotion(double distance);
// Pitch of the mobile channel list: a 60-pixel tile and the 8-pixel gap below it.
inline constexpr double mobileChannelRowExtent = 68;
// Where the list's top goes to show `row` at the top, kept inside the content (a list whose
// content starts at `originY`, `contentHeight` tall, in a view `viewHeight` tall).
[[nodiscard]] double mobileScrollTarget(int row, double originY, double contentHeight, double viewHeight);

// Remembers what the mobile list was last scrolled to, so a channel the user tapped is not
// scrolled to and a selection is scrolled to once.
class MobileScrollTracker {
public:
    // Before switching to a tapped channel.
    void noteTapped(const LiveTvViewState &state, const QString &channelId);
    // On every build of the mobile list: the row to scroll to, or none.
    [[nodiscard]] std::optional<int> rowToScrollTo(const LiveTvViewState &state);

private:
    std::optional<QString> m_lastKey;
    std::optional<QString> m_skipKey;
};

enum class BodyKind { loading, error, empty, layout };
[[nodiscard]] BodyKind bodyKind(const LiveTvViewState &state);

} // namespace LiveTvLayout
