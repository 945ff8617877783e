/*
 * Computes what the Live TV screen shows as plain functions over the view state: column and row
 * sizes, category lists, titles, programme texts, player actions and scroll targets. Programme
 * texts go through a lower-cased copy of the channel metadata, which is searched by key lists in
 * order of priority. The category column is built first, then the active category is picked from
 * it, and that id decides which channels are listed. MobileScrollTracker is the one piece that
 * remembers something between calls.
 */
#include "presentation/screens/live_tv/live_tv_layout_rules.h"

#include "presentation/utils/screen_layout.h"

#include <QLocale>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

#include <QHash>
#include <cmath>

namespace LiveTvLayout {

namespace {

double scaled(double base, double scale, double minimum, double maximum)
{
    return std::clamp(base * scale, minimum, maximum);
}

// A metadata map with lower-case keys; a later key that lowers to the same text wins.
using LowerMap = QList<std::pair<QString, QVariant>>;

// Overwriting in place keeps the position of the first spelling, so the map holds each lower-case
// key once and findLower can stop at its first hit.
void insertLower(LowerMap &out, const QString &key, const QVariant &value)
{
    const QString lower = key.toLower();
    for (auto &entry : out) {
        if (entry.first == lower) {
            entry.second = value;
            return;
        }
    }
    out.append({lower, value});
}

LowerMap lowerMetadata(const LiveMetadata &metadata)
{
    LowerMap out;
    for (const auto &entry : metadata)
        insertLower(out, entry.first, entry.second);
    return out;
}

// The key has to be lower-case already, since it is compared as it stands. The pointer refers into
// the map and is valid while the map lives and is not changed.
const QVariant *findLower(const LowerMap &map, QStringView key)
{
    for (const auto &entry : map) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

bool isNumberOrBool(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// Integers in decimal, reals in their shortest form with at least one digit after the point.
QString scalarText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // 7.0 prints as "7" and becomes "7.0", while 7.5 stays as it is. Exponent forms, "nan" and
        // "inf" are recognised by their letters and get no suffix.
        QString text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
            text += QStringLiteral(".0");
        return text;
    }
    return value.toString();
}

// Tries the keys in the given order and passes over blank texts, so an empty "program" does not
// hide a filled "title". Lists and maps are skipped too; readMetadataString is the variant that
// looks inside them.
std::optional<QString> flatRead(const LowerMap &map, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        const QVariant *value = findLower(map, key);
        if (!value)
            continue;
        if (value->typeId() == QMetaType::QString) {
            const QString text = value->toString().trimmed();
            if (!text.isEmpty())
                return text;
        } else if (isNumberOrBool(*value)) {
            const QString text = scalarText(*value).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

// The order is the priority: programme keys come before the general "title" and "name", which are
// used when nothing more specific has text.
const std::initializer_list<QStringView> titleKeys = {
    u"program",        u"program_title", u"programtitle", u"current_program",
    u"currentprogram", u"now_playing",   u"nowplaying",   u"epg_title",
    u"epgtitle",       u"title",         u"name"};
const std::initializer_list<QStringView> descriptionKeys = {u"program_description",
                                                            u"programdescription",
                                                            u"current_description",
                                                            u"currentdescription",
                                                            u"description",
                                                            u"desc",
                                                            u"plot",
                                                            u"summary"};

// Texts that differ in letter case alone are shown once: "News" with "NEWS" gives "News", while
// "News" with "Weather" gives "News - Weather". With one of them missing the other stands alone,
// and with both missing the result is none.
std::optional<QString> combine(const std::optional<QString> &title, const std::optional<QString> &description)
{
    if (title && description && title->toLower() != description->toLower())
        return *title + QStringLiteral(" - ") + *description;
    if (title)
        return title;
    return description;
}

// None means that the value is not a map, which differs from an empty map. The entries are lowered
// on the way, so findLower works on nested data as on the outer metadata.
std::optional<LowerMap> asMetadataMap(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        LowerMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            insertLower(out, it.key(), it.value());
        return out;
    }
    if (value.typeId() == QMetaType::QVariantHash) {
        LowerMap out;
        const QVariantHash map = value.toHash();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            insertLower(out, it.key(), it.value());
        return out;
    }
    return std::nullopt;
}

// Declared ahead because this function and readMetadataString call each other. The default depth
// belongs here, as the definition below may not repeat it.
std::optional<QString> coerceToString(const QVariant &value, int depth = 0);

std::optional<QString> readMetadataString(const LowerMap &map, std::initializer_list<QStringView> keys, int depth = 0)
{
    for (QStringView key : keys) {
        if (const QVariant *value = findLower(map, key)) {
            if (auto text = coerceToString(*value, depth))
                return text;
        }
    }
    return std::nullopt;
}

// Turns a value into its first usable text. Going into a list item or a nested map adds one to the
// depth, while readMetadataString passes on the depth it was given, so levels 0 to 8 are read and
// level 9 yields none.
std::optional<QString> coerceToString(const QVariant &value, int depth)
{
    // Nested values from a playlist are bounded here; real programme data is one or two deep.
    if (!value.isValid() || value.isNull() || depth > 8)
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (isNumberOrBool(value)) {
        const QString text = scalarText(value).trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        // The first item with text wins: a list of "", " " and "News" gives "News".
        for (const QVariant &item : value.toList()) {
            if (auto text = coerceToString(item, depth + 1))
                return text;
        }
        return std::nullopt;
    }
    if (auto map = asMetadataMap(value))
        return readMetadataString(*map, {u"program", u"title", u"name", u"description", u"desc", u"summary", u"plot"},
                                  depth + 1);
    return std::nullopt;
}

QString joinKey(const QStringList &parts) { return parts.join(u'|'); }

} // namespace

TvColumnWidths TvColumnWidths::resolve(double w)
{
    // The two gaps come off first, then the halves are split 48 to 52. A half of 500 gives 240 for
    // the categories and 260 for the channels, both within their limits.
    const double half = std::max(w - 2 * tvColumnGap, 0.0) / 2;
    const double category = std::clamp(0.48 * half, 180.0, 300.0);
    const double channel = std::clamp(0.52 * half, 180.0, 360.0);
    const double room = std::max(w - 2 * tvColumnGap - tvMinimumPlayerWidth, 0.0);
    // Shrinks both columns by the same factor when the player's minimum width leaves too little
    // for them. The lower limits can still push the sum above the room, and with no room at all
    // the widths stay unshrunk; tvColumnsRowWidth covers both cases by making the row wider than
    // the view.
    if (room > 0 && room < category + channel) {
        const double f = room / (category + channel);
        return {std::clamp(category * f, 120.0, 240.0), std::clamp(channel * f, 180.0, 380.0)};
    }
    return {category, channel};
}

double tvColumnsRowWidth(double availableWidth, TvColumnWidths widths)
{
    // The player's minimum width is part of the sum, so narrow views get a row wider than
    // themselves instead of a squeezed player.
    return std::max(availableWidth,
                    widths.categoryWidth + widths.channelWidth + 2 * tvColumnGap + tvMinimumPlayerWidth);
}

// A body 500 wide gives 310; the limits take over below about 387 and above about 581.
double mobilePlayerHeight(double bodyWidth) { return std::clamp(0.62 * bodyWidth, 240.0, 360.0); }

bool isTvLayoutForConstraints(AppUiMode mode, double width, double height)
{
    if (mode != AppUiMode::Tv)
        return false;
    // An unbounded or NaN size cannot be measured against the sidebar rule, so TV mode then keeps
    // the TV layout.
    if (std::isfinite(width) && std::isfinite(height))
        return useMediaWideSidebarLayout(mode, QSizeF(width, height));
    return true;
}

// A row extent of 50 is scale 1, at which the base numbers in the metrics below apply unchanged.
// An extent of 60 gives 1.2, so the header text of 12 becomes 14.4 and is cut to 14.
double tvRowScale(double itemExtent) { return itemExtent / 50.0; }

double tvHeaderTextSize(double itemExtent) { return scaled(12, tvRowScale(itemExtent), 11, 14); }

// Works together with centeredListOffset: a row that starts at inset + index * itemExtent sits in
// the middle once the list is scrolled by that offset. With height 500 and extent 50 the inset is
// 225, and row 3 needs an offset of 150. A view lower than one row gets no inset.
double centeredListInset(double availableHeight, double itemExtent)
{
    return std::max((availableHeight - itemExtent) / 2, 0.0);
}

// A negative index, such as that of a missing row, counts as the first row.
double centeredListOffset(int index, double itemExtent) { return std::max(index, 0) * itemExtent; }

// The values fill TvRowMetrics by position, so their order must follow the struct. The two closing
// zeros are fields that category rows leave at 0 and channel rows set; the sixth field is the
// reverse case.
TvRowMetrics tvCategoryRowMetrics(double itemExtent)
{
    const double s = tvRowScale(itemExtent);
    return {scaled(12, s, 10, 16),
            scaled(8, s, 7, 10),
            scaled(6, s, 5, 8),
            scaled(16, s, 14, 19),
            scaled(11, s, 10.5, 13.5),
            scaled(10, s, 9.5, 12.5),
            0,
            0};
}

TvRowMetrics tvChannelRowMetrics(double itemExtent)
{
    const double s = tvRowScale(itemExtent);
    return {scaled(12, s, 10, 16), scaled(8, s, 7, 10),       scaled(5, s, 4.5, 7),
            scaled(28, s, 24, 34), scaled(11, s, 10.5, 13.5), 0,
            scaled(26, s, 24, 32), scaled(16, s, 14, 18)};
}

// The strong look needs the cursor on the selected row and the focus in the panel. A cursor on a
// row that is not selected gives no look of its own here.
RowLook tvRowLook(bool isSelected, bool isCursor, bool panelHasFocus)
{
    if (isSelected && isCursor && panelHasFocus)
        return RowLook::strong;
    return isSelected ? RowLook::selected : RowLook::plain;
}

bool marqueeScrolls(bool active, double textWidth, double availableWidth)
{
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(availableWidth > 0) || !std::isfinite(availableWidth))
        return false;
    // One unit of tolerance keeps text that overflows by a rounding error still: 200.5 in 200 does
    // not scroll, 202 does.
    return active && textWidth > availableWidth + 1;
}

int marqueeCycleMs(double textWidth)
{
    // The text moves 40 units a second over its width plus the gap: 200 in all takes 5000 ms.
    // Below 48 units the floor of 1200 ms applies, and the pause is added after that.
    const int movement = int(std::lround((textWidth + marqueeGap) / 40.0 * 1000.0));
    return std::max(movement, 1200) + marqueePauseMs;
}

LogoMetrics channelLogoMetrics(double size) { return {std::max(0.35 * size, 10.0), 0.18 * size, 0.55 * size}; }

// Gives the number under which a channel is matched with the favourites. A positive stream id is
// used directly; otherwise the number is derived from the text id, so the same text yields the
// same number in each run. Changing the steps would stop isFavoriteChannel from matching ids
// worked out earlier.
qint64 stableLiveChannelFavoriteId(const LiveChannel &channel)
{
    if (channel.streamId() && *channel.streamId() > 0)
        return *channel.streamId();
    quint64 value = 2166136261u;
    if (channel.id().isEmpty())
        return qint64(value);
    const QString id = channel.id().toString();
    // The mask keeps 31 bits after each step, so the result is not negative and the 64-bit product
    // cannot overflow. A final 0 becomes 1, which keeps ids made from text positive.
    for (const QChar c : id)
        value = ((value ^ c.unicode()) * 16777619u) & 0x7FFFFFFFu;
    return value == 0 ? 1 : qint64(value);
}

bool isFavoriteChannel(const LiveChannel &channel, const QSet<qint64> &favoriteIds)
{
    // The test for an empty set spares the id computation for each row when there are no
    // favourites.
    return !favoriteIds.isEmpty() && favoriteIds.contains(stableLiveChannelFavoriteId(channel));
}

// Returns the favourites in their own order. One found in the catalogue is shown as the
// catalogue's channel; any other is rebuilt from its stored name, logo and address.
QList<LiveChannel> favoriteFolderChannels(const QList<FavoriteLiveChannel> &favorites, const QString &favoritesLabel,
                                          const QList<LiveChannel> &catalogue)
{
    QList<LiveChannel> out;
    if (favorites.isEmpty())
        return out;
    // The later channel wins when several share a favourite id.
    QHash<qint64, qsizetype> byId;
    byId.reserve(catalogue.size());
    for (qsizetype i = 0; i < catalogue.size(); ++i)
        byId.insert(stableLiveChannelFavoriteId(catalogue.at(i)), i);
    out.reserve(favorites.size());
    for (const FavoriteLiveChannel &favorite : favorites) {
        if (const auto it = byId.constFind(favorite.id); it != byId.cend()) {
            out.append(catalogue.at(*it));
            continue;
        }
        const QString url = favorite.streamUrl.trimmed();
        // Without an address there is no stream to offer, so such a favourite is left out and the
        // result can be shorter than the input.
        if (url.isEmpty())
            continue;
        LiveChannel c;
        const QString id = QStringLiteral("favorite:") + QString::number(favorite.id);
        LiveChannelTexts texts;
        texts.id = id;
        texts.name = favorite.name;
        texts.logo = favorite.logo;
        texts.streamUrl = url;
        if (favorite.epgChannelId)
            texts.epgChannelId = LiveTextInput(*favorite.epgChannelId);
        c.setTexts(nullptr, texts);
        // Makes the rebuilt channel map back to the same favourite: id 42 becomes stream id 42,
        // which stableLiveChannelFavoriteId returns first. Ids below 1 would be ignored there, so
        // they are not set.
        if (favorite.id >= 1)
            c.setStreamId(favorite.id);
        c.setCategoryId(LiveTvIds::favorites);
        c.setCategoryName(favoritesLabel);
        c.setSourceType(LiveSourceType::m3u);
        LiveStreamVariant variant;
        variant.id = QStringLiteral("favorite_") + QString::number(favorite.id) + QStringLiteral("_auto");
        variant.url = url;
        variant.label = QStringLiteral("Auto");
        variant.formatHint = inferLiveStreamFormatHint(url);
        variant.isDefault = true;
        c.setStreamVariants({variant});
        c.setMetadata(LiveMetadata{{QStringLiteral("isFavoriteFallback"), QVariant(true)}});
        out.append(std::move(c));
    }
    return out;
}

namespace {

// The column of `head` and the catalogue's categories less those `skip` leaves out: the list
// itself with the rows to pass over, unless an entry is shown under another name (`renamed`
// gives it), which only a catalogue of no category of its own needs.
template <typename Skip, typename Renamed>
LiveCategoryColumn columnOver(QList<LiveCategory> head, const QList<LiveCategory> &categories, const Skip &skip,
                              const Renamed &renamed)
{
    // The first pass collects the indices to pass over, in rising order, and learns whether a
    // shown entry needs another name. Without a renaming the catalogue list can be handed on
    // unchanged.
    std::vector<qsizetype> skipped;
    bool anyRenamed = false;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const LiveCategory &category = categories.at(i);
        if (skip(category))
            skipped.push_back(i);
        else
            anyRenamed = anyRenamed || renamed(category).has_value();
    }
    if (!anyRenamed)
        return {std::move(head), categories, std::move(skipped)};
    // A renaming needs a list of its own, as the catalogue's entries must not change. Skipped
    // entries are dropped while copying, so no indices go with this result.
    QList<LiveCategory> body;
    body.reserve(categories.size());
    for (const LiveCategory &category : categories) {
        if (skip(category))
            continue;
        body.append(category);
        if (const std::optional<QString> name = renamed(category))
            body.last().name = *name;
    }
    return {std::move(head), std::move(body)};
}

} // namespace

LiveCategoryColumn buildDisplayCategoriesForTv(const LiveTvViewState &state, const QString &searchLabel,
                                               const QString &favoritesLabel, const QString &allChannelsLabel)
{
    // Outside a search the row counts 0, because the visible channels then belong to the selected
    // category.
    const int searchCount = state.isSearching() ? int(state.visibleChannels().size()) : 0;
    QList<LiveCategory> head{{LiveTvIds::search, searchLabel, searchCount, true},
                             {LiveTvIds::favorites, favoritesLabel, int(state.favoriteChannels().size()), true}};
    // "all" only stands in when the catalogue has no category of its own.
    const QList<LiveCategory> &categories = state.categories;
    const bool hasOwnCategory = std::any_of(categories.cbegin(), categories.cend(),
                                            [](const LiveCategory &c) { return c.id != LiveTvIds::all; });
    // With "all" and "news" in the catalogue, "all" is left out; with "all" alone it stays, under
    // the given label. The catalogue's favourites entry is skipped because the head already has
    // one.
    const auto skip = [&](const LiveCategory &c) {
        return c.id == LiveTvIds::favorites || (hasOwnCategory && c.id == LiveTvIds::all);
    };
    const auto renamed = [&](const LiveCategory &c) -> std::optional<QString> {
        // A name that already matches needs no renaming, which lets columnOver avoid the copy.
        if (hasOwnCategory || c.id != LiveTvIds::all || c.name == allChannelsLabel)
            return std::nullopt;
        return allChannelsLabel;
    };
    return columnOver(std::move(head), categories, skip, renamed);
}

LiveCategoryColumn buildDisplayCategoriesForMobile(const LiveTvViewState &state, const QString &favoritesLabel)
{
    QList<LiveCategory> head{{LiveTvIds::favorites, favoritesLabel, int(state.favoriteChannels().size()), true}};
    // Unlike on TV, "all" is dropped even when it is the sole entry, and the head has no search
    // row.
    const auto skip = [](const LiveCategory &c) { return c.id == LiveTvIds::all || c.id == LiveTvIds::favorites; };
    const auto renamed = [](const LiveCategory &) -> std::optional<QString> { return std::nullopt; };
    return columnOver(std::move(head), state.categories, skip, renamed);
}

// A search outranks everything. Then comes the selected category if the column lists it, then the
// row under the cursor. With a cursor out of range the selected id is returned although the column
// does not contain it.
QString tvActiveCategoryId(const LiveTvViewState &state, const LiveCategoryColumn &displayCategories,
                           int categoryCursorIndex)
{
    if (state.isSearching())
        return LiveTvIds::search;
    if (displayCategories.indexOf(state.selectedCategoryId) >= 0)
        return state.selectedCategoryId;
    if (categoryCursorIndex >= 0 && categoryCursorIndex < displayCategories.size())
        return displayCategories.at(categoryCursorIndex).id;
    return state.selectedCategoryId;
}

LiveChannelRows tvShownChannels(const LiveTvViewState &state, const QString &activeCategoryId)
{
    // The visible channels already answer a search or the selected category. Another id comes from
    // the cursor fallback in tvActiveCategoryId, and its channels are looked up in the index.
    if (state.isSearching() || activeCategoryId == state.selectedCategoryId)
        return state.visibleChannels();
    return state.channelIndex().channelsInCategory(activeCategoryId);
}

KeyedText tvChannelColumnTitle(bool isSearching, const std::optional<QString> &activeCategoryName)
{
    if (isSearching)
        return {QStringLiteral("search_results"), QStringLiteral("Search Results")};
    // A category name is shown as it is, so its key stays empty.
    if (activeCategoryName)
        return {QString(), *activeCategoryName};
    return {QStringLiteral("channels"), QStringLiteral("Channels")};
}

KeyedText tvChannelColumnEmptyText(bool isSearching)
{
    if (isSearching)
        return {QStringLiteral("no_channels_search_match"), QStringLiteral("No channels match your search.")};
    return {QStringLiteral("no_channels_in_category"), QStringLiteral("No channels in this category.")};
}

KeyedText mobilePanelTitle(const LiveTvViewState &state)
{
    if (state.isSearching())
        return {QStringLiteral("search_results"), QStringLiteral("Search Results")};
    if (state.selectedCategoryId == LiveTvIds::favorites)
        return {QStringLiteral("favorites"), QStringLiteral("Favorites")};
    // The title comes from the selected channel's category name, not from the selected category.
    // Without a channel or a name the general title is used.
    if (const LiveChannel *selected = state.selectedChannel(); selected && !selected->categoryName().isEmpty())
        return {QString(), selected->categoryName()};
    return {QStringLiteral("channels"), QStringLiteral("Channels")};
}

KeyedText mobilePanelEmptyText(const LiveTvViewState &state)
{
    if (state.isSearching())
        return {QStringLiteral("no_channels_search_match"), QStringLiteral("No channels match your search.")};
    if (state.selectedCategoryId == LiveTvIds::favorites)
        return {QStringLiteral("no_favorite_channels"), QStringLiteral("No favorite channels yet.")};
    return {QStringLiteral("no_channels_in_category"), QStringLiteral("No channels in this category.")};
}

QString chipLabel(const LiveCategory &category)
{
    // Twelve channels give "News (12)"; a count of 0 shows the bare name.
    if (category.channelCount >= 1)
        return category.name + QStringLiteral(" (") + QString::number(category.channelCount) + u')';
    return category.name;
}

QString qualityBadge(const LiveChannel &channel)
{
    const qsizetype count = std::max<qsizetype>(channel.streamVariantCount(), 1);
    // One variant or none gives an empty text, three give "3 qualities".
    return count >= 2 ? QString::number(count) + QStringLiteral(" qualities") : QString();
}

bool hasHevcVariant(const LiveChannel &channel)
{
    // A channel without variants plays one default variant, which carries no codec label.
    const QList<LiveStreamVariant> variants = channel.streamVariants();
    return std::any_of(variants.cbegin(), variants.cend(),
                       [](const LiveStreamVariant &v) { return v.codecLabel && v.codecLabel->toLower() == u"hevc"; });
}

std::optional<QString> panelProgramDetails(const LiveChannel *channel)
{
    if (!channel)
        return std::nullopt;
    const LiveMetadata metadata = channel->metadata();
    if (metadata.isEmpty())
        return std::nullopt;
    const LowerMap map = lowerMetadata(metadata);
    // Reads the outer metadata level alone, so a programme stored as a nested map gives no text
    // here, though topBarProgramDetails would find it.
    return combine(flatRead(map, titleKeys), flatRead(map, descriptionKeys));
}

std::optional<QString> topBarProgramDetails(const LiveChannel *channel)
{
    if (!channel)
        return std::nullopt;
    const LiveMetadata metadata = channel->metadata();
    if (metadata.isEmpty())
        return std::nullopt;
    const LowerMap map = lowerMetadata(metadata);
    std::optional<LowerMap> nested;
    // Takes the first of these keys that holds a map. A plain text under "program" does not end
    // the search, so a map under "epg" is still found.
    for (QStringView key : {u"now", u"current", u"program", u"epg", u"event"}) {
        if (const QVariant *value = findLower(map, key)) {
            nested = asMetadataMap(*value);
            if (nested)
                break;
        }
    }
    std::optional<QString> title = readMetadataString(map, titleKeys);
    // The outer level goes first, and the nested map fills in a missing title or description, each
    // on its own. With "now" holding a map whose "title" is "News", titleKeys finds nothing
    // outside and "News" is taken from here.
    if (!title && nested)
        title = readMetadataString(*nested, {u"program", u"title", u"name"});
    std::optional<QString> description = readMetadataString(map, descriptionKeys);
    if (!description && nested)
        description = readMetadataString(*nested, {u"description", u"desc", u"summary", u"plot"});
    return combine(title, description);
}

// Blank parts are left out together with their separator. A null channel leaves the source name
// alone, and the line is empty if that is blank too.
QString topBarFactsLine(const LiveChannel *channel, const QString &sourceName)
{
    QStringList parts;
    const QString category = channel ? channel->categoryName().toString().trimmed() : QString();
    if (!category.isEmpty())
        parts.append(category);
    if (auto program = topBarProgramDetails(channel))
        parts.append(*program);
    if (!sourceName.trimmed().isEmpty())
        parts.append(sourceName.trimmed());
    return parts.join(QStringLiteral("  |  "));
}

PlayerAction playerActionFor(PlayerGesture gesture, PlayerActionInputs in)
{
    const PlayerAction fallback =
        gesture == PlayerGesture::doubleTap ? PlayerAction::zapNext : PlayerAction::toggleTopBar;
    // Outside the TV layout the gesture does not matter once a mobile fullscreen is available; the
    // fallback by gesture applies when it is not.
    if (!in.isTvLayout)
        return in.hasMobileFullscreen ? PlayerAction::openMobileFullscreen : fallback;
    if (!in.hasTvFullscreen)
        return fallback;
    // Activating enters fullscreen even with nothing playing, while the other gestures need shown
    // playback and otherwise fall back to zapping or the top bar.
    if (gesture == PlayerGesture::activate || in.playbackShown)
        return PlayerAction::enterTvFullscreen;
    return fallback;
}

bool isPlaybackShown(const LiveTvViewState &state)
{
    // A player that is still loading counts as shown, provided a channel is selected.
    return state.selectedChannel() && (state.isVideoVisible || state.isPlayerLoading);
}

ScrollMotion mobileScrollMotion(double distance)
{
    const double d = std::abs(distance);
    // Distances count in both directions: 27 stays put, 28 to 400 is animated, and anything
    // further jumps.
    if (d < 28)
        return ScrollMotion::none;
    return d > 400 ? ScrollMotion::jump : ScrollMotion::animate;
}

double mobileScrollTarget(int row, double originY, double contentHeight, double viewHeight)
{
    // Content shorter than the view would put the end above the start, so the limit is raised to
    // originY; std::clamp needs its bounds in order. With origin 0, content 1000 and view 400 the
    // furthest target is 600.
    const double maxY = std::max(originY + contentHeight - viewHeight, originY);
    return std::clamp(originY + std::max(row, 0) * mobileChannelRowExtent, originY, maxY);
}

void MobileScrollTracker::noteTapped(const LiveTvViewState &state, const QString &channelId)
{
    // The key has no row index, since rowToScrollTo compares it with its short key. Note the tap
    // before that call sees the new selection, or the list scrolls under the finger.
    m_skipKey = joinKey({state.selectedCategoryId, channelId, QString::number(state.visibleChannels().size())});
}

std::optional<int> MobileScrollTracker::rowToScrollTo(const LiveTvViewState &state)
{
    const int index = state.selectedVisibleChannelIndex();
    // Losing the selection forgets both keys, so choosing the same channel again later scrolls to
    // it once more.
    if (!state.selectedChannelId || index < 0) {
        m_lastKey.reset();
        m_skipKey.reset();
        return std::nullopt;
    }
    const QString count = QString::number(state.visibleChannels().size());
    const QString shortKey = joinKey({state.selectedCategoryId, *state.selectedChannelId, count});
    // The index is part of this key, so a channel that moves to another row is scrolled to again,
    // as it is when the number of channels changes.
    const QString longKey =
        joinKey({state.selectedCategoryId, *state.selectedChannelId, QString::number(index), count});
    // A noted tap suppresses one scroll. Storing the long key as well keeps the next call with an
    // unchanged state from scrolling after all.
    if (m_skipKey == shortKey) {
        m_skipKey.reset();
        m_lastKey = longKey;
        return std::nullopt;
    }
    // Each new combination yields its row once; repeated calls with the same state return none.
    if (m_lastKey != longKey) {
        m_lastKey = longKey;
        return index;
    }
    return std::nullopt;
}

BodyKind bodyKind(const LiveTvViewState &state)
{
    // The order decides: loading hides an older error, and an error hides the lists. Favourites
    // alone are enough for the normal layout, even when the catalogue has no channels.
    if (state.isCatalogLoading)
        return BodyKind::loading;
    if (state.catalogErrorMessage)
        return BodyKind::error;
    if (state.channels().isEmpty() && state.favoriteChannels().isEmpty())
        return BodyKind::empty;
    return BodyKind::layout;
}

} // namespace LiveTvLayout
