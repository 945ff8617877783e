/*
 * Implements the Live TV state as a value whose copies share their channel indexes and a memo of
 * derived results through shared pointers. copyWith applies a set of changes and decides whether
 * the memo can stay; withChannelReplaced builds on it to swap one channel and records which row
 * changed. visibleChannels and selectedVisibleChannelIndex fill the memo on first read, even on a
 * const state, so states sharing it share the result. Anything that affects the visible rows must
 * therefore lead to a new memo.
 */
#include "presentation/controllers/live_tv_view_state.h"

#include "core/utils/text_utils.h"

namespace {

// Compares storage, not elements, so the cost does not grow with the list. Equal lists built
// separately count as different; two empty lists count as the same whatever their pointers.
bool sameList(const QList<LiveChannel> &a, const QList<LiveChannel> &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

// Tries the cheapest answer first. Returning the same pointer for an unchanged list matters,
// because copyWith compares index pointers and would otherwise drop the memo.
std::shared_ptr<const LiveChannelIndex> indexFor(const std::shared_ptr<const LiveChannelIndex> &current,
                                                 QList<LiveChannel> next)
{
    if (sameList(current->channels(), next))
        return current;
    if (current->canServe(next))
        return current->reusedFor(std::move(next));
    return std::make_shared<const LiveChannelIndex>(std::move(next));
}

} // namespace

QString liveTvFocusRegionText(LiveTvFocusRegion region)
{
    switch (region) {
    case LiveTvFocusRegion::categories: return QStringLiteral("LiveTvFocusRegion.categories");
    case LiveTvFocusRegion::channels: return QStringLiteral("LiveTvFocusRegion.channels");
    // Leaves the switch so that the final return serves both player and a value outside the enum.
    // Without a default label, compilers can still warn about an unhandled enumerator.
    case LiveTvFocusRegion::player: break;
    }
    return QStringLiteral("LiveTvFocusRegion.player");
}

// Linear search where the first match wins. The result points into the list's storage, so it must
// not be used after the list is changed or destroyed.
const LiveChannel *findLiveChannel(const QList<LiveChannel> &list, const QString &id)
{
    for (const LiveChannel &channel : list) {
        if (channel.id() == id)
            return &channel;
    }
    return nullptr;
}

// Both lists start on one shared empty index, so the methods below dereference the pointers
// without null checks. m_channels has to be initialised before m_favorites, which copies it.
LiveTvViewState::LiveTvViewState()
    : m_channels(std::make_shared<const LiveChannelIndex>(QList<LiveChannel>{}))
    , m_favorites(m_channels)
    , m_memo(std::make_shared<Memo>())
{}

LiveTvViewState LiveTvViewState::copyWith(Changes c) const
{
    LiveTvViewState out = *this;
    const auto take = [](auto &field, auto &value) {
        if (value)
            field = std::move(*value);
    };
    take(out.isCatalogLoading, c.isCatalogLoading);
    if (c.catalogErrorMessage)
        out.catalogErrorMessage = std::move(c.catalogErrorMessage);
    take(out.isPlayerLoading, c.isPlayerLoading);
    take(out.isReconnectPending, c.isReconnectPending);
    take(out.isVideoVisible, c.isVideoVisible);
    take(out.isTopBarVisible, c.isTopBarVisible);
    take(out.isInitialized, c.isInitialized);
    take(out.isEnrichingSelectedChannelVariants, c.isEnrichingSelectedChannelVariants);
    take(out.categories, c.categories);
    // A ready-made index takes precedence; a plain channel list given along with it is ignored.
    if (c.channelIndex)
        out.m_channels = std::move(c.channelIndex);
    else if (c.channels)
        out.m_channels = indexFor(m_channels, std::move(*c.channels));
    if (c.favoriteChannels)
        out.m_favorites = indexFor(m_favorites, std::move(*c.favoriteChannels));
    take(out.selectedCategoryId, c.selectedCategoryId);
    if (c.selectedChannelId)
        out.selectedChannelId = std::move(c.selectedChannelId);
    if (c.selectedVariantId)
        out.selectedVariantId = std::move(c.selectedVariantId);
    if (c.sourceType)
        out.sourceType = c.sourceType;
    if (c.sourceName)
        out.sourceName = std::move(c.sourceName);
    if (c.catalogInfoMessage)
        out.catalogInfoMessage = std::move(c.catalogInfoMessage);
    take(out.focusRegion, c.focusRegion);
    if (c.lastInteractionAt)
        out.lastInteractionAt = c.lastInteractionAt;
    take(out.searchQuery, c.searchQuery);
    // The clear flags come after the assignments, so clearing wins: a change with
    // selectedChannelId "7" and clearSelectedChannelId set ends with no selection.
    if (c.clearCatalogErrorMessage)
        out.catalogErrorMessage.reset();
    if (c.clearCatalogInfoMessage)
        out.catalogInfoMessage.reset();
    if (c.clearSelectedChannelId)
        out.selectedChannelId.reset();
    if (c.clearSelectedVariantId)
        out.selectedVariantId.reset();
    if (c.clearSearchQuery)
        out.searchQuery.clear();
    // A player error does not survive a copy, even one made with empty changes.
    out.playerErrorMessage.reset();

    // These four inputs decide the visible rows. If only isPlayerLoading changes, for example, the
    // memo stays shared and nothing is recomputed.
    const bool visibleKept = out.m_channels == m_channels && out.m_favorites == m_favorites
                             && out.selectedCategoryId == selectedCategoryId && out.searchQuery == searchQuery;
    if (!visibleKept) {
        out.m_memo = std::make_shared<Memo>();
    } else if (out.selectedChannelId != selectedChannelId) {
        // Same visible list, another selection: share the list, recompute the position.
        auto memo = std::make_shared<Memo>();
        // May still be empty if no one has read the list yet. The recorded patch is not carried
        // over.
        memo->visible = m_memo->visible;
        out.m_memo = std::move(memo);
    }
    return out;
}

LiveTvViewState LiveTvViewState::withChannelReplaced(const LiveChannel &channel, Changes changes) const
{
    LiveTvViewState out = copyWith(std::move(changes));
    const QString id = channel.id().toString();
    std::optional<VisiblePatch> listPatch;
    std::weak_ptr<const void> listOwner;
    // Returns the replaced position, or -1 when the channel is absent or the list already holds
    // this very data.
    const auto replaceIn = [&](std::shared_ptr<const LiveChannelIndex> &index, bool shown) -> qsizetype {
        const qsizetype at = index->positionOf(id);
        if (at < 0 || index->channels().at(at).sharesDataWith(channel))
            return -1;
        if (shown) {
            // Must be taken before the index is replaced: the patch names the old list by its
            // storage address. The owner is held weakly, so the patch does not keep that list
            // alive.
            listPatch = VisiblePatch{index->channels().constData(), at};
            listOwner = index;
        }
        index = index->withReplaced(at, channel);
        return at;
    };
    const bool searching = out.isSearching();
    const bool showsAll = !searching && out.selectedCategoryId == LiveTvIds::all;
    const bool showsFavorites = !searching && out.selectedCategoryId == LiveTvIds::favorites;
    const qsizetype inChannels = replaceIn(out.m_channels, showsAll);
    const qsizetype inFavorites = replaceIn(out.m_favorites, showsFavorites);
    if (inChannels < 0 && inFavorites < 0)
        return out;

    // Positions do not move: the selected row stays where it was.
    // A copy keeps the memo or shares its visible list: this state's memo holds that list.
    const Memo &before = *out.m_memo;
    // A fresh memo is needed because the current one may be shared with this state, whose results
    // must not change.
    auto memo = std::make_shared<Memo>();
    memo->selectedIndexKnown = before.selectedIndexKnown;
    memo->selectedIndex = before.selectedIndex;
    if (showsAll || showsFavorites) {
        // The visible list is the stored list itself.
        memo->patch = listPatch;
        // The visible rows stay unset here; visibleChannels() takes them from the new index when
        // asked.
        memo->patchOwner = listOwner;
    } else if (before.visible && before.visible->isWholeSource()) {
        // A category's channels: a list of its own.
        memo->patchOwner = std::shared_ptr<const void>(m_memo);
        const QList<LiveChannel> &shown = before.visible->source();
        // Shares storage until the write below detaches it, so without a match nothing is copied,
        // and the old list keeps its address.
        QList<LiveChannel> visible = shown;
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (visible.at(i).id() == id) {
                memo->patch = VisiblePatch{shown.constData(), i};
                visible[i] = channel;
                break;
            }
        }
        // Row -1 records that the shown list does not contain the channel, so its rows are kept as
        // they are.
        if (!memo->patch)
            memo->patch = VisiblePatch{shown.constData(), -1};
        memo->visible = memo->patch->row >= 0 ? LiveChannelRows(std::move(visible)) : *before.visible;
    } else if (before.visible) {
        // Rows of the stored lists: the same rows over the lists as they are now.
        memo->patchOwner = std::shared_ptr<const void>(m_memo);
        const LiveChannelRows &shown = *before.visible;
        // Source rows number the catalogue first and the favourites after it: with 100 channels,
        // favourite 3 is row 103. A channel replaced in both lists is looked up by its catalogue
        // row.
        const qsizetype wanted = inChannels >= 0 ? inChannels : channels().size() + inFavorites;
        qsizetype row = -1;
        for (qsizetype i = 0; i < shown.size() && row < 0; ++i) {
            if (shown.sourceRow(i) == wanted)
                row = i;
        }
        memo->patch = VisiblePatch{shown.identity(), row};
        memo->visible = row >= 0 ? LiveChannelRows(out.channels(), out.favoriteChannels(), shown.rows()) : shown;
    }
    out.m_memo = std::move(memo);
    return out;
}

LiveTvViewState LiveTvViewState::withChannelReplaced(const LiveChannel &channel) const
{
    return withChannelReplaced(channel, Changes{});
}

std::optional<LiveTvViewState::VisiblePatch> LiveTvViewState::visiblePatch() const
{
    // Once the owner is gone, the address could be reused by an unrelated list, so the patch no
    // longer identifies anything.
    if (!m_memo->patch || m_memo->patchOwner.expired())
        return std::nullopt;
    return m_memo->patch;
}

// Tells whether this state holds a list of at least `from` channels that the next state does not
// share. If either index was replaced, both sizes are added: 900 channels and 100 favourites reach
// a limit of 1000.
bool LiveTvViewState::holdsBigListsApartFrom(const LiveTvViewState &next, qsizetype from) const
{
    const bool indexReplaced = m_channels != next.m_channels || m_favorites != next.m_favorites;
    if (indexReplaced && channels().size() + favoriteChannels().size() >= from)
        return true;
    const LiveChannelRows *shown = computedVisibleChannels();
    if (!shown)
        return false;
    // The lists the shown channels hold besides this state's own.
    const auto ownList = [&](const QList<LiveChannel> &list) {
        return list.size() >= from && list.constData() != channels().constData()
               && list.constData() != favoriteChannels().constData();
    };
    const QList<LiveChannel> *held = nullptr;
    if (ownList(shown->source()))
        held = &shown->source();
    else if (ownList(shown->tail()))
        held = &shown->tail();
    if (!held)
        return false;
    // The next state may hold the list as its source or as its tail, so both are compared; with no
    // shown rows it holds neither.
    const LiveChannelRows *now = next.computedVisibleChannels();
    return !now
           || (now->source().constData() != held->constData() && now->tail().constData() != held->constData());
}

bool LiveTvViewState::isSearching() const { return !trimText(searchQuery).isEmpty(); }

// The catalogue entry wins over the favourite one, and a favourite missing from the catalogue is
// still found. Null means no selection or an id in neither list.
const LiveChannel *LiveTvViewState::selectedChannel() const
{
    if (!selectedChannelId)
        return nullptr;
    const qsizetype inChannels = m_channels->positionOf(*selectedChannelId);
    if (inChannels >= 0)
        return &channels().at(inChannels);
    const qsizetype inFavorites = m_favorites->positionOf(*selectedChannelId);
    if (inFavorites >= 0)
        return &favoriteChannels().at(inFavorites);
    return nullptr;
}

const LiveChannelRows &LiveTvViewState::visibleChannels() const
{
    if (!m_memo->visible) {
        // A search overrides the selected category and covers both the catalogue and the
        // favourites.
        if (isSearching()) {
            m_memo->visible = searchLiveChannels(*m_channels, *m_favorites, searchQuery);
        } else if (selectedCategoryId == LiveTvIds::favorites) {
            m_memo->visible = favoriteChannels();
        } else if (selectedCategoryId == LiveTvIds::all) {
            m_memo->visible = channels();
        } else {
            m_memo->visible = m_channels->channelsInCategory(selectedCategoryId);
        }
    }
    return *m_memo->visible;
}

int LiveTvViewState::selectedVisibleChannelIndex() const
{
    // A separate flag is needed because -1, no selected row, is itself a result worth keeping.
    if (!m_memo->selectedIndexKnown) {
        int index = -1;
        if (selectedChannelId) {
            const LiveChannelRows &visible = visibleChannels();
            // All and favourites show a stored list unchanged, so the index position is the row.
            // Search results and other categories have their own order and are scanned.
            if (!isSearching() && selectedCategoryId == LiveTvIds::all) {
                index = int(m_channels->positionOf(*selectedChannelId));
            } else if (!isSearching() && selectedCategoryId == LiveTvIds::favorites) {
                index = int(m_favorites->positionOf(*selectedChannelId));
            } else {
                for (qsizetype i = 0; i < visible.size(); ++i) {
                    if (visible.at(i).id() == *selectedChannelId) {
                        index = int(i);
                        break;
                    }
                }
            }
        }
        m_memo->selectedIndexKnown = true;
        m_memo->selectedIndex = index;
    }
    return m_memo->selectedIndex;
}
