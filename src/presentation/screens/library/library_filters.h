#pragma once

// The filter model of the library browse screens: the selection in force, the two rating
// normalisations, each title's facets (genres, language codes, years, rating), the menu's option
// lists and the matching. The pure functions read only their arguments, so the screens run them
// on a worker for big lists; LibraryFilterModel keeps the facets once per id, the options once per
// source list and hands back the same result list while the source and the selection stay.

#include "presentation/screens/library/library_traits.h"

#include <QByteArrayView>
#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct LibraryFilterSelection {
    std::optional<QString> genre;
    std::optional<QString> language;
    std::optional<QString> year;
    int ratingOptionIndex = 0;

    // The minimum rating of the rating option (index clamped to 0-3); none for "All ratings".
    [[nodiscard]] std::optional<double> minRating() const;
    [[nodiscard]] bool isActive() const { return genre || language || year || minRating(); }
    friend bool operator==(const LibraryFilterSelection &, const LibraryFilterSelection &) = default;
};

namespace LibraryRating {
// Ratio, percentage, or the first usable number anywhere in the text, on the 0-10 scale.
[[nodiscard]] std::optional<double> movieTenScale(const std::optional<QString> &text);
// The whole text one number or a whole-number ratio.
[[nodiscard]] std::optional<double> seriesTenScale(const std::optional<QString> &text);
// The minimum of rating option `index` (0-3, clamped).
[[nodiscard]] std::optional<double> optionMinimum(int index);
// The translation key and English label of rating option `index`.
[[nodiscard]] QString optionLabel(int index);
} // namespace LibraryRating

struct LibraryTitleFacets {
    QStringList genres;
    QStringList genresLower;
    QStringList languages;
    QStringList years;
    std::optional<double> rating;
};

struct LibraryFilterOptions {
    QStringList genres;
    QStringList languages;
    QStringList years;
};

// A title's own genre text: its tokens, their lower-case forms and its language codes.
struct LibraryGenreFacets {
    QStringList tokens;
    QStringList lowered;
    QStringList languages;
};

// Facets of texts that repeat across a catalogue (genres, cast, years, ratings), derived once
// per distinct text while one list is prepared.
struct LibraryFacetMemo {
    // By the stored bytes of the titles' own texts, which the keys view: a memo lives no longer
    // than the list it reads.
    QHash<QByteArrayView, LibraryGenreFacets> storedGenres;
    QHash<QByteArrayView, QStringList> storedLanguages;
    QHash<QByteArrayView, QStringList> storedYears;
    QHash<QByteArrayView, std::optional<double>> storedRatings;
    // Tokens and their lower-case forms.
    QHash<QString, std::pair<QStringList, QStringList>> genres;
    QHash<QString, QStringList> languages;
    // One shared list per distinct combination of codes.
    QHash<QString, QStringList> codeLists;
    QHash<quint64, QStringList> packedCodeLists;
    QHash<QString, QStringList> years;
    QHash<QString, std::optional<double>> ratings;
};

// Facets by id, in shards by id so that big lists fill the shards side by side.
class LibraryFacetTable {
public:
    static constexpr int kShards = 16;
    [[nodiscard]] static int shardOf(qint64 id)
    {
        return int((quint64(id) * 0x9E3779B97F4A7C15ULL) >> 60);
    }

    [[nodiscard]] const LibraryTitleFacets *find(qint64 id) const
    {
        const QHash<qint64, LibraryTitleFacets> &shard = m_shards[std::size_t(shardOf(id))];
        const auto found = shard.constFind(id);
        return found != shard.cend() ? &found.value() : nullptr;
    }
    [[nodiscard]] bool contains(qint64 id) const { return m_shards[std::size_t(shardOf(id))].contains(id); }
    // The facets of `id`, empty ones for none.
    [[nodiscard]] LibraryTitleFacets value(qint64 id) const { return m_shards[std::size_t(shardOf(id))].value(id); }
    void insert(qint64 id, LibraryTitleFacets facets) { m_shards[std::size_t(shardOf(id))].insert(id, std::move(facets)); }
    void remove(qint64 id) { m_shards[std::size_t(shardOf(id))].remove(id); }
    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] QHash<qint64, LibraryTitleFacets> &shard(int index) { return m_shards[std::size_t(index)]; }

private:
    std::array<QHash<qint64, LibraryTitleFacets>, kShards> m_shards;
};
// The facets of a list's titles in list order (pointers into one table, null for none).
using LibraryAlignedFacets = std::vector<const LibraryTitleFacets *>;
// Detail genres by id; a present key without text records a fetch that failed or brought none.
using LibraryDetailGenres = QHash<qint64, std::optional<QString>>;

template <typename Traits>
struct LibraryFilters {
    using Item = typename Traits::Item;
    [[nodiscard]] static LibraryTitleFacets facetsOf(const Item &item, const std::optional<QString> &detailGenre,
                                                     LibraryFacetMemo &memo);
    [[nodiscard]] static LibraryTitleFacets facetsOf(const Item &item, const std::optional<QString> &detailGenre)
    {
        LibraryFacetMemo memo;
        return facetsOf(item, detailGenre, memo);
    }
    // Genre tokens from the title's own genre (no detail genre).
    [[nodiscard]] static bool hasOwnGenres(const Item &item);
    // `table` with the facets of every title of `items` it lacks.
    [[nodiscard]] static LibraryFacetTable withFacets(LibraryFacetTable table, const QList<Item> &items,
                                                      const LibraryDetailGenres &details);
    [[nodiscard]] static LibraryFilterOptions options(const QList<Item> &items, const LibraryFacetTable &table);
    // The same from facets in list order; lists shared between titles are read once.
    [[nodiscard]] static LibraryFilterOptions optionsAligned(const LibraryAlignedFacets &facets);
    // The titles that pass, in list order; with nothing set the source list itself.
    [[nodiscard]] static QList<Item> match(const QList<Item> &items, const LibraryFacetTable &table,
                                           const LibraryFilterSelection &selection);
    [[nodiscard]] static LibraryAlignedFacets align(const QList<Item> &items, const LibraryFacetTable &table);
    [[nodiscard]] static QList<Item> matchAligned(const QList<Item> &items, const LibraryAlignedFacets &facets,
                                                  const LibraryFilterSelection &selection);
};

// Bounded least-recently-used record of the detail genres that enrichment fetched.
class LibraryDetailGenreCache {
public:
    explicit LibraryDetailGenreCache(int capacity = 4000) { m_cache.setMaxCost(capacity); }
    [[nodiscard]] bool contains(qint64 id) const { return m_cache.contains(id); }
    // Marks `id` as recently used.
    [[nodiscard]] std::optional<QString> genre(qint64 id);
    void record(qint64 id, std::optional<QString> genre) { m_cache.insert(id, new std::optional<QString>(std::move(genre))); }
    [[nodiscard]] LibraryDetailGenres snapshot() const;
    [[nodiscard]] int size() const { return int(m_cache.size()); }
    [[nodiscard]] int capacity() const { return int(m_cache.maxCost()); }
    void clear() { m_cache.clear(); }

private:
    QCache<qint64, std::optional<QString>> m_cache;
};

// The per-screen caches. UI thread; the heavy work of prepare() and filtered() runs on a worker
// for lists of 5,000 titles and more.
template <typename Traits>
class LibraryFilterModel {
public:
    using Item = typename Traits::Item;
    static constexpr qsizetype offThreadFrom = 5000;

    // The options for `source`, computed once per list object.
    QCoro::Task<LibraryFilterOptions> options(QList<Item> source);
    // `source` filtered by `selection`; the very same list object while neither changed.
    QCoro::Task<QList<Item>> filtered(QList<Item> source, LibraryFilterSelection selection);
    // The cached result for these inputs, when there is one.
    [[nodiscard]] std::optional<QList<Item>> cachedResult(const QList<Item> &source,
                                                          const LibraryFilterSelection &selection) const;

    // The first `limit` titles of `shown` without genres of their own and without a recorded
    // detail genre: the enrichment candidates of one menu opening.
    [[nodiscard]] QList<qint64> enrichmentCandidates(const QList<Item> &shown, int limit = 200) const;
    // A fetched detail genre (none: failed or empty); the title's facets are derived again.
    // True when it yields genre tokens.
    bool recordDetailGenre(qint64 id, std::optional<QString> genre);

    void invalidateOptions();
    void clearResult();
    // The reload: every cache.
    void clearAll();
    [[nodiscard]] const LibraryDetailGenreCache &detailGenres() const { return m_details; }
    [[nodiscard]] qsizetype facetCount() const { return m_facets ? m_facets->size() : 0; }

private:
    QCoro::Task<> ensureFacets(const QList<Item> &source);

    std::shared_ptr<const LibraryFacetTable> m_facets = std::make_shared<const LibraryFacetTable>();
    LibraryDetailGenreCache m_details;
    // Ids whose facets are to be derived again (a detail genre came).
    QSet<qint64> m_stale;
    // The last list every title of which has facets, with its facets in list order.
    QList<Item> m_coveredSource;
    std::shared_ptr<const LibraryAlignedFacets> m_aligned;
    QList<Item> m_optionsSource;
    std::optional<LibraryFilterOptions> m_options;
    QList<Item> m_resultSource;
    LibraryFilterSelection m_resultSelection;
    std::optional<QList<Item>> m_result;
};

template <>
LibraryTitleFacets LibraryFilters<MovieScreenTraits>::facetsOf(const MovieItem &item,
                                                               const std::optional<QString> &detailGenre,
                                                               LibraryFacetMemo &memo);
template <>
LibraryTitleFacets LibraryFilters<SeriesScreenTraits>::facetsOf(const SeriesItem &item,
                                                                const std::optional<QString> &detailGenre,
                                                                LibraryFacetMemo &memo);
template <>
bool LibraryFilters<MovieScreenTraits>::hasOwnGenres(const MovieItem &item);
template <>
bool LibraryFilters<SeriesScreenTraits>::hasOwnGenres(const SeriesItem &item);

extern template struct LibraryFilters<MovieScreenTraits>;
extern template struct LibraryFilters<SeriesScreenTraits>;
extern template class LibraryFilterModel<MovieScreenTraits>;
extern template class LibraryFilterModel<SeriesScreenTraits>;
