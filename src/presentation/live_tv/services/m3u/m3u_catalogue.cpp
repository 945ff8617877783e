#include "presentation/live_tv/services/m3u/m3u_catalogue.h"

#include "core/utils/text_utils.h"
#include "platform/async/work_team.h"
#include "platform/system/memory_pages.h"
#include "presentation/live_tv/services/live_tv_errors.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <latch>
#include <unordered_map>
#include <utility>

namespace m3u_detail {

namespace {

LiveCatalog singleChannelFallback(bool isHls, const QString &location, const QString &sourceName)
{
    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::m3u;
    catalog.sourceName = sourceName;
    if (isHls) {
        const QString trimmed = trimText(location);
        LiveStreamVariant variant;
        variant.id = QStringLiteral("m3u_single_default");
        variant.url = trimmed;
        variant.label = QStringLiteral("Auto");
        variant.formatHint = inferLiveStreamFormatHint(trimmed);
        variant.isDefault = true;
        LiveChannel channel;
        const QString id = QStringLiteral("m3u:single");
        const QString name = QStringLiteral("Live Stream");
        LiveChannelTexts texts;
        texts.id = id;
        texts.name = name;
        texts.streamUrl = trimmed;
        channel.setTexts(nullptr, texts);
        channel.setCategoryId(QStringLiteral("playlist"));
        channel.setCategoryName(QStringLiteral("Playlist"));
        channel.setSourceType(LiveSourceType::m3u);
        channel.setStreamVariants({variant});
        catalog.channels = {channel};
        catalog.categories = {
            LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true},
            LiveCategory{QStringLiteral("playlist"), QStringLiteral("Playlist"), 1, false},
        };
        return catalog;
    }
    catalog.categories = {LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true}};
    return catalog;
}

// The first 24 code units of a name as it compares (lower-cased), packed so that the order of
// the integers is the order of those units; names equal in them are compared by their sizes
// when both fit in them, else in full.
constexpr int kPrefixWords = 6;
constexpr quint32 kPrefixUnits = kPrefixWords * 4;

// Every field is written when the item is filled.
struct SortItem {
    quint64 prefix[kPrefixWords];
    quint32 size;
    quint32 part;
    quint32 index;
    // The channel's category among its piece's.
    quint32 category;
};

void setNamePrefix(SortItem &item, const char16_t *name, quint32 size)
{
    quint32 at = 0;
    for (quint64 &word : item.prefix) {
        quint64 key = 0;
        for (int i = 0; i < 4; ++i, ++at)
            key = (key << 16) | (at < size ? name[at] : char16_t(0));
        word = key;
    }
}

} // namespace

LiveCatalog assembleCatalog(WorkTeam &team, bool shared, const ParallelPolicy &policy, ParserList &parts,
                            const QString &location, const QString &sourceName)
{
    const std::size_t sortTaskItems = std::max<std::size_t>(policy.sortTaskChannels, 1);
    bool isHls = false;
    qint64 junk = 0;
    qint64 markup = 0;
    std::size_t total = 0;
    for (const auto &part : parts) {
        isHls = isHls || part->isHls();
        junk += part->junkLines();
        markup += part->markupLines();
        total += part->records().size();
    }
    // Not a playlist at all: no M3U header and lines that cannot be stream locations (an HTML
    // or JSON error page, random bytes).
    if (!parts.front()->hasHeader() && junk > 0)
        throw PlaylistFormatException(QStringLiteral("The source is not a playlist"));
    // An HTML page behind an M3U header, with no stream in it, is no playlist either.
    if (total == 0 && markup > 0 && !isHls)
        throw PlaylistFormatException(QStringLiteral("The source is not a playlist"));
    // An HLS media or master playlist is one stream, however many segments or renditions it has.
    if (total == 0 || isHls)
        return singleChannelFallback(isHls, location, sourceName);

    // One category per group name over all pieces, ranked by lower-cased name (equal lower-cased
    // names share a rank, so their channels sort by name alone).
    struct Group {
        QStringView lowerName;
        int rank = 0;
    };
    std::vector<Group> groups;
    QHash<QStringView, int> groupByName;
    std::size_t pieceCategories = 0;
    for (const auto &part : parts)
        pieceCategories += part->categories().size();
    groupByName.reserve(qsizetype(pieceCategories));
    std::vector<std::vector<int>> groupOf(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (const CategoryInfo &info : parts[p]->categories()) {
            const auto it = groupByName.constFind(QStringView(info.name));
            if (it != groupByName.constEnd()) {
                groupOf[p].push_back(it.value());
            } else {
                groupByName.insert(QStringView(info.name), int(groups.size()));
                groupOf[p].push_back(int(groups.size()));
                groups.push_back(Group{info.lowerName, 0});
            }
        }
    }
    std::vector<int> byLowerName(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        byLowerName[i] = int(i);
    std::sort(byLowerName.begin(), byLowerName.end(), [&groups](int a, int b) {
        const int c = groups[size_t(a)].lowerName.compare(groups[size_t(b)].lowerName, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a < b;
    });
    int ranks = 0;
    for (std::size_t i = 0; i < byLowerName.size(); ++i) {
        if (i > 0 && groups[size_t(byLowerName[i])].lowerName != groups[size_t(byLowerName[i - 1])].lowerName)
            ++ranks;
        groups[size_t(byLowerName[i])].rank = ranks;
    }
    ++ranks;

    // Bucketed by rank in text order, then each bucket sorted by name; ties keep text order.
    // Each piece fills its own places in the buckets: after those of the pieces before it.
    const bool parallel = shared && total >= policy.minChannels;
    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::m3u;
    catalog.sourceName = sourceName;
    // Room for the channels (built in place in ranges on the pool), made while they are sorted.
    const auto makeRoom = [&catalog, total] {
        catalog.channels.reserve(qsizetype(total));
        populatePagesForWriting(catalog.channels.data(), total * sizeof(LiveChannel));
        catalog.channels.resize(qsizetype(total));
    };
    const std::size_t rankCount = size_t(ranks);
    // Each piece's row of places is its own (the pieces fill their rows side by side); the rows
    // are walked one after the other, never across, however many ranks there are.
    std::vector<std::size_t> placeOf(parts.size() * rankCount, 0); // per piece and rank
    std::vector<std::size_t> bucketStart(rankCount + 1, 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::vector<std::size_t> &counted = parts[p]->categoryCounts();
        for (std::size_t c = 0; c < counted.size(); ++c) {
            const auto rank = size_t(groups[size_t(groupOf[p][c])].rank);
            placeOf[p * rankCount + rank] += counted[c];
            bucketStart[rank + 1] += counted[c];
        }
    }
    for (std::size_t r = 0; r < rankCount; ++r)
        bucketStart[r + 1] += bucketStart[r];
    {
        std::vector<std::size_t> next(bucketStart.begin(), bucketStart.end() - 1);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            std::size_t *row = placeOf.data() + p * rankCount;
            for (std::size_t r = 0; r < rankCount; ++r)
                next[r] += std::exchange(row[r], next[r]);
        }
    }
    // Not cleared first: every item is filled.
    const std::unique_ptr<SortItem[]> items = std::make_unique_for_overwrite<SortItem[]>(total);
    const auto fillBuckets = [&](int piece) {
        const std::size_t p = size_t(piece);
        std::size_t *place = placeOf.data() + p * rankCount;
        const std::vector<SortKey> &keys = parts[p]->keys();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int rank = groups[size_t(groupOf[p][size_t(keys[i].category)])].rank;
            SortItem &item = items[place[size_t(rank)]++];
            setNamePrefix(item, parts[p]->sortName(keys[i]), keys[i].size);
            item.size = keys[i].size;
            item.part = quint32(p);
            item.index = quint32(i);
            item.category = quint32(keys[i].category);
        }
    };
    const auto less = [&parts](const SortItem &a, const SortItem &b) {
        for (int w = 0; w < kPrefixWords; ++w) {
            if (a.prefix[w] != b.prefix[w])
                return a.prefix[w] < b.prefix[w];
        }
        // A name may hold U+0000, which the packed prefix cannot tell from its end: of two names
        // that fit in it and agree in it, the shorter is the other's beginning.
        if (a.size <= kPrefixUnits && b.size <= kPrefixUnits) {
            if (a.size != b.size)
                return a.size < b.size;
        } else {
            const SortKey &ka = parts[a.part]->keys()[a.index];
            const SortKey &kb = parts[b.part]->keys()[b.index];
            const int c = compareUnits(parts[a.part]->sortName(ka), ka.size, parts[b.part]->sortName(kb), kb.size);
            if (c != 0)
                return c < 0;
        }
        return a.part != b.part ? a.part < b.part : a.index < b.index;
    };
    // Sorted on the pool: runs of small buckets together, a large bucket in runs of its own that
    // are then merged (the order is total, so this gives what one sort would).
    struct SortTask {
        int firstRank = 0;
        int endRank = 0; // a run of whole buckets; none: items [begin, end) of one bucket
        std::size_t begin = 0;
        std::size_t end = 0;
        // The large bucket the run is part of, among runsToMerge.
        std::size_t bucket = 0;
        [[nodiscard]] std::size_t items(const std::vector<std::size_t> &bucketStart) const
        {
            return endRank == 0 ? end - begin : bucketStart[size_t(endRank)] - bucketStart[size_t(firstRank)];
        }
    };
    std::vector<SortTask> tasks;
    std::vector<std::vector<std::size_t>> runsToMerge; // bounds of the runs of each large bucket
    for (int r = 0; r < ranks; ++r) {
        const std::size_t b = bucketStart[size_t(r)];
        const std::size_t e = bucketStart[size_t(r) + 1];
        if (parallel && e - b >= 2 * sortTaskItems) {
            const std::size_t runs = (e - b) / sortTaskItems;
            std::vector<std::size_t> bounds;
            for (std::size_t k = 0; k <= runs; ++k)
                bounds.push_back(b + (e - b) * k / runs);
            for (std::size_t k = 0; k < runs; ++k)
                tasks.push_back(SortTask{0, 0, bounds[k], bounds[k + 1], runsToMerge.size()});
            runsToMerge.push_back(std::move(bounds));
        } else if (!tasks.empty() && tasks.back().endRank == r
                   && e - bucketStart[size_t(tasks.back().firstRank)] < sortTaskItems) {
            tasks.back().endRank = r + 1;
        } else {
            tasks.push_back(SortTask{r, r + 1, 0, 0, 0});
        }
    }
    // The largest first, so that no thread starts a long one when the others are nearly done.
    std::stable_sort(tasks.begin(), tasks.end(), [&bucketStart](const SortTask &a, const SortTask &b) {
        return a.items(bucketStart) > b.items(bucketStart);
    });
    // The runs of each large bucket still to sort: the thread that sorts the last one merges them.
    std::vector<std::atomic<int>> runsLeft(runsToMerge.size());
    for (std::size_t k = 0; k < runsToMerge.size(); ++k)
        runsLeft[k].store(int(runsToMerge[k].size()) - 1, std::memory_order_relaxed);
    // Each sorted item tells its record where its channel goes.
    const auto placeSorted = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            parts[items[i].part]->setPlace(items[i].index, i);
    };
    const auto mergeRuns = [&](int bucket) {
        std::vector<std::size_t> bounds = runsToMerge[size_t(bucket)];
        while (bounds.size() > 2) {
            std::vector<std::size_t> merged{bounds.front()};
            for (std::size_t k = 0; k + 2 < bounds.size(); k += 2) {
                std::inplace_merge(items.get() + qsizetype(bounds[k]), items.get() + qsizetype(bounds[k + 1]),
                                   items.get() + qsizetype(bounds[k + 2]), less);
                merged.push_back(bounds[k + 2]);
            }
            if (bounds.size() % 2 == 0)
                merged.push_back(bounds.back());
            bounds = std::move(merged);
        }
        placeSorted(bounds.front(), bounds.back());
    };
    const auto sortTask = [&](int t) {
        const SortTask &task = tasks[size_t(t)];
        if (task.endRank == 0) {
            std::sort(items.get() + qsizetype(task.begin), items.get() + qsizetype(task.end), less);
            if (runsLeft[task.bucket].fetch_sub(1, std::memory_order_acq_rel) == 1)
                mergeRuns(int(task.bucket));
            return;
        }
        const std::size_t b = bucketStart[size_t(task.firstRank)];
        const std::size_t e = bucketStart[size_t(task.endRank)];
        for (int r = task.firstRank; r < task.endRank; ++r) {
            std::sort(items.get() + qsizetype(bucketStart[size_t(r)]),
                      items.get() + qsizetype(bucketStart[size_t(r) + 1]), less);
        }
        placeSorted(b, e);
    };
    if (parallel) {
        team.forEach(int(parts.size()), fillBuckets);
    } else {
        makeRoom();
        for (int p = 0; p < int(parts.size()); ++p)
            fillBuckets(p);
        for (int t = 0; t < int(tasks.size()); ++t)
            sortTask(t);
    }

    // One category per id, in the display order of its first channel; its name is that of the
    // last channel of the id in display order.
    struct CategoryCount {
        QString id;
        QString name;
        int count = 0;
        std::size_t lastItem = 0;
        // The rank of its name among the lower-cased group names.
        int rank = 0;
    };
    std::vector<CategoryCount> counts;
    std::vector<int> firstSeen;
    // Counted by one thread while the others build the channels.
    const auto countCategories = [&] {
        QHash<QStringView, int> countById;
        countById.reserve(qsizetype(groups.size()));
        std::vector<std::vector<int>> slotOf(parts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) {
            for (const CategoryInfo &info : parts[p]->categories()) {
                auto it = countById.constFind(QStringView(info.id));
                if (it == countById.constEnd()) {
                    it = countById.insert(QStringView(info.id), int(counts.size()));
                    counts.push_back(CategoryCount{info.id, QString(), 0, 0});
                }
                slotOf[p].push_back(it.value());
            }
        }
        for (std::size_t i = 0; i < total; ++i) {
            const SortItem &item = items[i];
            const int slot = slotOf[item.part][item.category];
            CategoryCount &c = counts[size_t(slot)];
            if (c.count++ == 0)
                firstSeen.push_back(slot);
            c.lastItem = i;
        }
        for (CategoryCount &c : counts) {
            if (c.count > 0) {
                const SortItem &item = items[c.lastItem];
                c.name = parts[item.part]->categories()[item.category].name;
                c.rank = groups[size_t(groupOf[item.part][item.category])].rank;
            }
        }
    };
    // The channels are built in text order, each written to its place: the records and their
    // lines are read one after the other, rather than from all over the text in sorted order.
    std::vector<std::size_t> partStart{0}; // records before each piece
    for (const auto &part : parts)
        partStart.push_back(partStart.back() + part->keys().size());
    const int buildTasks =
        parallel ? int(std::clamp<std::size_t>(total / std::max<std::size_t>(policy.buildTaskChannels, 1), 1, 64)) : 1;
    LiveTextArenaShelf arenas;
    const auto build = [&](int t) {
        const std::size_t b = total * std::size_t(t) / std::size_t(buildTasks);
        const std::size_t e = total * std::size_t(t + 1) / std::size_t(buildTasks);
        std::vector<std::shared_ptr<const LiveLoadParts>> loads;
        loads.reserve(parts.size());
        for (const auto &part : parts)
            loads.push_back(part->loadHandle());
        // The category texts too are the thread's own (made when its first channel of a group
        // comes), shared by its channels of the group in every piece: by group in a table when
        // the range has more channels than there are groups, else (many small groups, each
        // range meeting few of them) in a map.
        const bool denseTexts = groups.size() <= e - b;
        std::vector<std::optional<std::pair<CompactText, CompactText>>> categoryTexts(denseTexts ? groups.size() : 0);
        std::unordered_map<int, std::pair<CompactText, CompactText>> sparseTexts;
        const auto textsOf = [&](int group, const CategoryInfo &info) -> const std::pair<CompactText, CompactText> & {
            if (denseTexts) {
                auto &texts = categoryTexts[size_t(group)];
                if (!texts)
                    texts.emplace(CompactText(info.id), CompactText(info.name));
                return *texts;
            }
            auto it = sparseTexts.find(group);
            if (it == sparseTexts.end())
                it = sparseTexts.emplace(group, std::pair(CompactText(info.id), CompactText(info.name))).first;
            return it->second;
        };
        std::string id;
        std::string name;
        const LiveTextArenaShelf::Lease arena(arenas);
        LiveChannel *out = catalog.channels.data();
        auto p = std::size_t(std::upper_bound(partStart.begin(), partStart.end(), b) - partStart.begin()) - 1;
        for (std::size_t at = b; at < e; ++p) {
            const PieceParser &part = *parts[p];
            const std::vector<SortKey> &keys = part.keys();
            const std::size_t from = at - partStart[p];
            const std::size_t to = std::min(e, partStart[p + 1]) - partStart[p];
            for (std::size_t i = from; i < to; ++i) {
                const SortKey &key = keys[i];
                const auto &texts =
                    textsOf(groupOf[p][size_t(key.category)], part.categories()[size_t(key.category)]);
                part.build(i, loads[p], texts.first, texts.second, id, name, *arena, out[key.place]);
            }
            at = partStart[p] + to;
        }
    };
    if (parallel) {
        // One loop: the room, the sort tasks, the count of the categories, then the build
        // ranges, which wait (asleep) until every channel's place is known. Every sort task is
        // taken before the rest, and none waits for anything, so each wait ends.
        const int sortTasks = int(tasks.size());
        std::latch sorted(sortTasks);
        std::latch roomMade(1);
        // Set before a failed task counts down: its exception is the one rethrown, and the tasks
        // that wait for it do nothing.
        std::atomic<bool> failed{false};
        const auto countingDown = [&failed](std::latch &latch, const auto &step) {
            try {
                step();
            } catch (...) {
                failed.store(true, std::memory_order_relaxed);
                latch.count_down();
                throw;
            }
            latch.count_down();
        };
        const auto succeeded = [&failed] { return !failed.load(std::memory_order_relaxed); };
        team.forEach(1 + sortTasks + 1 + buildTasks, [&](int t) {
            if (t == 0) {
                countingDown(roomMade, makeRoom);
            } else if (t <= sortTasks) {
                countingDown(sorted, [&] { sortTask(t - 1); });
            } else if (t == sortTasks + 1) {
                sorted.wait();
                if (succeeded())
                    countCategories();
            } else {
                sorted.wait();
                roomMade.wait();
                if (succeeded())
                    build(t - sortTasks - 2);
            }
        });
    } else {
        countCategories();
        build(0);
    }
    // By lower-cased name: the ranks of the names order them so (equal names, equal ranks), and
    // ties keep the display order of their first channels.
    std::stable_sort(firstSeen.begin(), firstSeen.end(),
                     [&counts](int a, int b) { return counts[size_t(a)].rank < counts[size_t(b)].rank; });
    catalog.categories.reserve(qsizetype(counts.size()) + 1);
    catalog.categories.append(LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true});
    for (const int slot : firstSeen) {
        const CategoryCount &c = counts[size_t(slot)];
        catalog.categories.append(LiveCategory{c.id, c.name, c.count, false});
    }
    return catalog;
}

} // namespace m3u_detail
