#pragma once

#include "presentation/live_tv/models/live_tv_models.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Lookups over one channel list, built once per list and shared by every view state that holds
// the same list: the position of each id and the folded search texts. Each part is built on
// first use. UI thread only (the lazy parts are not guarded for other threads), except while one
// thread alone holds a new index: `withIds` builds one there.
class LiveChannelIndex {
public:
    explicit LiveChannelIndex(QList<LiveChannel> channels);

    // An index of `channels` whose id positions are already built: a large list's index is made
    // with it on a worker, so that the UI thread's first lookup does not build them.
    [[nodiscard]] static std::shared_ptr<const LiveChannelIndex> withIds(QList<LiveChannel> channels);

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

private:
    struct Ids {
        QHash<QString, qsizetype> firstPosition;
        std::vector<bool> firstOfId;
    };
    struct Pool {
        QByteArray text; // folded texts, each followed by '\n'
        std::vector<qsizetype> starts;
    };
    const Ids &ids() const;
    const Pool &pool() const;

    QList<LiveChannel> m_channels;
    mutable std::shared_ptr<const Ids> m_ids;
    mutable std::shared_ptr<const Pool> m_pool;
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
// The same over prebuilt indexes of both lists.
[[nodiscard]] QList<LiveChannel> searchLiveChannels(const LiveChannelIndex &channels, const LiveChannelIndex &favorites,
                                                    const QString &query);
