#pragma once

#include "presentation/live_tv/models/live_tv_models.h"
#include "presentation/models/title_rows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Channels of the shared lists of a view state, by their rows (a search result, or a whole list).
using LiveChannelRows = TitleRows<LiveChannel>;

// Lookups over one channel list, built once per list and shared by every view state that holds
// the same list: the position of each id and the folded search texts. Each part is built on
// first use unless it was built before (prepareIds(), adoptSearchTexts()). Once shared, UI
// thread only (the lazy parts are not guarded for other threads).
class LiveChannelIndex {
public:
    struct SearchTexts;

    explicit LiveChannelIndex(QList<LiveChannel> channels);

    [[nodiscard]] const QList<LiveChannel> &channels() const { return m_channels; }

    // Position of the first channel with this id, or -1.
    [[nodiscard]] qsizetype positionOf(const QString &id) const;
    // True when the channel at `position` is the first one with its id.
    [[nodiscard]] bool isFirstOfId(qsizetype position) const;

    // Positions of the channels whose folded text contains every token (UTF-8, folded), in
    // list order, skipping a channel whose id came earlier in the list.
    [[nodiscard]] QList<qsizetype> matchingPositions(const QList<QByteArray> &tokens) const;

    // Same channels in the same order with the searchable fields unchanged: the index can serve
    // the other list too.
    [[nodiscard]] bool canServe(const QList<LiveChannel> &other) const;

    [[nodiscard]] std::shared_ptr<LiveChannelIndex> reusedFor(QList<LiveChannel> other) const;

    // The same list with the channel at `position` replaced by `channel` of the same id: the
    // list is copied, the id table kept, and the search texts too when the channel's searchable
    // fields did not change.
    [[nodiscard]] std::shared_ptr<const LiveChannelIndex> withReplaced(qsizetype position,
                                                                       const LiveChannel &channel) const;

    // The channels whose category id is `categoryId`, in list order.
    [[nodiscard]] QList<LiveChannel> channelsInCategory(const QString &categoryId) const;

    // Builds the id and category tables now: call on the thread that made the index, before
    // sharing it.
    void prepareIds() const;

    // The search texts of `channels`, for adoptSearchTexts() (any thread).
    [[nodiscard]] static std::shared_ptr<const SearchTexts> buildSearchTexts(const QList<LiveChannel> &channels);
    [[nodiscard]] bool hasSearchTexts() const { return m_pool != nullptr; }
    // Takes search texts built for this list (or a list it was derived from with the same
    // searchable fields): `origin` is searchOrigin() of the index they were built for.
    void adoptSearchTexts(std::shared_ptr<const SearchTexts> texts, const std::shared_ptr<const char> &origin) const;
    // Same for every index that shares this one's searchable fields.
    [[nodiscard]] const std::shared_ptr<const char> &searchOrigin() const { return m_origin; }
    // Same for this index and every one derived from it with withReplaced(): the same catalogue
    // with channels replaced after switches or enrichment.
    [[nodiscard]] const std::shared_ptr<const char> &lineage() const { return m_lineage; }

private:
    struct Ids {
        QHash<QString, qsizetype> firstPosition;
        std::vector<bool> firstOfId;
    };
    // Positions of the channels of each category id.
    using CategoryRows = QHash<QString, std::vector<qsizetype>>;
    using Pool = SearchTexts;
    const Ids &ids() const;
    const CategoryRows &categoryRows() const;
    const Pool &pool() const;

    QList<LiveChannel> m_channels;
    mutable std::shared_ptr<const Ids> m_ids;
    mutable std::shared_ptr<const CategoryRows> m_categoryRows;
    mutable std::shared_ptr<const Pool> m_pool;
    std::shared_ptr<const char> m_origin;
    std::shared_ptr<const char> m_lineage;
};

struct LiveChannelIndex::SearchTexts {
    QByteArray text; // folded texts, each followed by '\n'
    std::vector<qsizetype> starts;
};

// The lower-cased text a channel is searched in: id, name, category name, EPG id and stream id
// joined by single blanks.
[[nodiscard]] QString liveChannelSearchText(const LiveChannel &channel);

// The trimmed, lower-cased query split at runs of white space (ECMAScript's \s), empty pieces
// dropped.
[[nodiscard]] QStringList liveSearchTokens(const QString &query);

// Every token is contained in the channel's search text.
[[nodiscard]] bool matchesLiveChannelSearch(const LiveChannel &channel, const QStringList &tokens);

// The channel search: `channels` unchanged for an empty query; otherwise the matching channels
// of `channels` and then of `favorites`, each id once (the first occurrence counts).
[[nodiscard]] QList<LiveChannel> searchLiveChannels(const QList<LiveChannel> &channels,
                                                    const QList<LiveChannel> &favorites, const QString &query);
// The same over prebuilt indexes of both lists, as rows of `channels` followed by `favorites`:
// no channel is copied.
[[nodiscard]] LiveChannelRows searchLiveChannels(const LiveChannelIndex &channels, const LiveChannelIndex &favorites,
                                                 const QString &query);
