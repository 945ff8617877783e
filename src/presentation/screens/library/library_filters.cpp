/*
 * Derives facets per title (genres, language codes, years, a rating on the ten-point scale) and
 * uses them to list the filter choices and to narrow a catalogue. LibraryFilters holds the
 * separate steps: withFacets() fills a table by id, align() turns it into one pointer per row, and
 * optionsAligned() and matchAligned() read those rows. LibraryFilterModel keeps the table and the
 * last answers between calls; options() and filtered() both pass through ensureFacets() before
 * they compute. Lists count as unchanged when they share storage, so the caches help only a caller
 * that passes the same list again.
 */
#include "presentation/screens/library/library_filters.h"

#include "platform/async/off_thread.h"
#include "platform/async/work_team.h"
#include "presentation/localization/key_translator.h"
#include "presentation/utils/media_filter_utils.h"

#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>
#include <cmath>

namespace {

// Compares storage, not contents, so the cost does not depend on the length. A kept copy holds the
// storage alive and makes a writer detach, so an equal address means unchanged titles. Equal lists
// in separate storage merely count as different.
template <typename T>
bool sameFilterList(const QList<T> &a, const QList<T> &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

std::optional<double> finitePositive(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// Position by position the lower-case twin of `tokens`: matchAligned() compares with it, while the
// choices keep the original spelling.
QStringList loweredGenreTokens(const QStringList &tokens)
{
    QStringList out;
    out.reserve(tokens.size());
    for (const QString &token : tokens)
        out.append(token.toLower());
    return out;
}

// `derive(text)` once per distinct text; none gives an empty result.
template <typename T, typename Derive>
T memoised(QHash<QString, T> &memo, const std::optional<QString> &text, Derive derive)
{
    // None has no key to be stored under, so `derive` has to accept it.
    if (!text)
        return derive(text);
    const auto found = memo.constFind(*text);
    if (found != memo.cend())
        return *found;
    T value = derive(text);
    // When the value is a list, the memo and the caller share its storage, which is what lets
    // FilterOptionSets skip repeats by address.
    memo.insert(*text, value);
    return value;
}

std::pair<QStringList, QStringList> genreTokensOf(LibraryFacetMemo &memo, const std::optional<QString> &text)
{
    return memoised(memo.genres, text, [](const std::optional<QString> &t) {
        QStringList tokens = extractGenreTokens(t);
        QStringList lowered = loweredGenreTokens(tokens);
        return std::make_pair(std::move(tokens), std::move(lowered));
    });
}

// The one shared list equal to `codes`.
QStringList sharedCodeList(LibraryFacetMemo &memo, const QStringList &codes)
{
    if (codes.isEmpty())
        return {};
    // Up to four codes of two ASCII letters (the usual case) packed into one number.
    if (codes.size() <= 4) {
        // NUL is excluded because an unused slot of the packed number is zero; otherwise a list
        // could look like a shorter one.
        const auto ascii = [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; };
        quint64 packed = 0;
        bool fits = true;
        for (const QString &code : codes) {
            if (code.size() != 2 || !ascii(code.at(0)) || !ascii(code.at(1))) {
                fits = false;
                break;
            }
            // Sixteen bits per code, so four codes fill the 64: "en", "fr" becomes 0x656E6672. The
            // order counts, and the same codes in another order get a list of their own.
            packed = (packed << 16) | (quint64(code.at(0).unicode()) << 8) | quint64(code.at(1).unicode());
        }
        if (fits) {
            const auto found = memo.packedCodeLists.constFind(packed);
            if (found != memo.packedCodeLists.cend())
                return *found;
            memo.packedCodeLists.insert(packed, codes);
            return codes;
        }
    }
    // Longer lists and unusual codes go by their joined text instead.
    const QString key = codes.join(u',');
    const auto found = memo.codeLists.constFind(key);
    if (found != memo.codeLists.cend())
        return *found;
    memo.codeLists.insert(key, codes);
    return codes;
}

void appendNewCodes(const QStringList &found, QStringList &codes)
{
    // Keeps the order of first appearance; the look-up is linear, which suits short lists.
    for (const QString &code : found)
        if (!codes.contains(code))
            codes.append(code);
}

// The codes of a text that repeats across a catalogue, looked up in the memo, appended to `codes`.
void appendMemoisedLanguageCodes(LibraryFacetMemo &memo, const std::optional<QString> &value, QStringList &codes)
{
    if (!value)
        return;
    // Derived into a list of its own: written straight into `codes`, the memo would also store
    // what earlier texts had added.
    const QStringList found = memoised(memo.languages, value, [](const std::optional<QString> &t) {
        QStringList out;
        appendLanguageCodes(*t, out);
        return out;
    });
    appendNewCodes(found, codes);
}

// `derive(text)` once per distinct stored text; none gives an empty result.
template <typename T, typename Derive>
T memoisedStored(QHash<QByteArrayView, T> &memo, const CompactOptionalText &text, Derive derive)
{
    if (!text)
        return derive(std::optional<QString>());
    // Text without one contiguous run of bytes has no key to borrow and is derived each time.
    const std::optional<std::string_view> bytes = text.contiguousUtf8();
    if (!bytes)
        return derive(text.toOptional());
    // The key is a view of the item's own bytes, not a copy, so the memo must not outlive the
    // items. withFacets() keeps its memos local to one pass for this.
    const QByteArrayView key(bytes->data(), qsizetype(bytes->size()));
    const auto found = memo.constFind(key);
    if (found != memo.cend())
        return *found;
    T value = derive(text.toOptional());
    memo.insert(key, value);
    return value;
}

void appendStoredLanguageCodes(const CompactText &text, QStringList &codes)
{
    // Reads the stored bytes directly where they are contiguous and converts to QString only
    // otherwise.
    if (const std::optional<std::string_view> bytes = text.contiguousUtf8())
        appendUtf8LanguageCodes(*bytes, codes);
    else
        appendLanguageCodes(text.toString(), codes);
}

void appendMemoisedStoredLanguageCodes(LibraryFacetMemo &memo, const CompactOptionalText &text, QStringList &codes)
{
    // The derive function below dereferences its text, so none has to leave here.
    if (!text)
        return;
    appendNewCodes(memoisedStored(memo.storedLanguages, text,
                                  [](const std::optional<QString> &t) {
                                      QStringList out;
                                      appendLanguageCodes(*t, out);
                                      return out;
                                  }),
                   codes);
}

// Big lists are worked through in ranges on the helper threads.
constexpr qsizetype kFilterParallelFrom = 20000;
// Rows handed out as one piece of work, and so also the size of the partial results that are
// joined afterwards.
constexpr qsizetype kFilterRangeSize = 8192;

// Rounds up: 20000 rows make 3 ranges, the last with 3616.
int filterRangeCount(qsizetype count) { return int((count + kFilterRangeSize - 1) / kFilterRangeSize); }

// fn(0) ... fn(count - 1) on the helper threads and this one.
template <typename Fn>
void forEachOnFilterHelpers(int count, Fn &&fn)
{
    // Callers read what `fn` wrote as soon as this returns. `fn` runs on several threads at once,
    // so each index may write only to its own slot.
    QThreadPool &pool = WorkTeam::helperPool();
    WorkTeam team(pool, pool.maxThreadCount());
    team.forEach(count, std::forward<Fn>(fn));
}

// fn(range, begin, end) for every range of `count` rows, on the helper threads and this one.
template <typename Fn>
void forEachFilterRange(qsizetype count, Fn fn)
{
    forEachOnFilterHelpers(filterRangeCount(count), [&](int r) {
        const qsizetype begin = qsizetype(r) * kFilterRangeSize;
        fn(r, begin, std::min(count, begin + kFilterRangeSize));
    });
}

// The catalogue keeps a movie's rating on the ten-point scale already (a plain number up to 10,
// as the card shows it); read again by the movie rule, a 4 would count as 8. Other texts go
// through that rule.
std::optional<double> storedMovieRating(const std::optional<QString> &text)
{
    if (text) {
        bool ok = false;
        // "7.5" is taken as it is; "8/10" and "7,5" fail the conversion and go to the movie rule,
        // which gives 8 and 7.5.
        const double value = text->trimmed().toDouble(&ok);
        if (ok && std::isfinite(value) && value > 0 && value <= 10)
            return value;
    }
    return LibraryRating::movieTenScale(text);
}

} // namespace

std::optional<double> LibraryFilterSelection::minRating() const { return LibraryRating::optionMinimum(ratingOptionIndex); }

std::optional<double> LibraryRating::optionMinimum(int index)
{
    // Index 0 answers none instead of 0.0, because even a minimum of 0 would make matchAligned()
    // drop the unrated titles. The limits have to agree with the labels in optionLabel().
    switch (std::clamp(index, 0, 3)) {
    case 1:
        return 4.0;
    case 2:
        return 6.0;
    case 3:
        return 8.0;
    default:
        return std::nullopt;
    }
}

QString LibraryRating::optionLabel(int index)
{
    switch (std::clamp(index, 0, 3)) {
    case 1:
        return trKey("rating_4_plus", "4+ /10");
    case 2:
        return trKey("rating_6_plus", "6+ /10");
    case 3:
        return trKey("rating_8_plus", "8+ /10");
    default:
        return trKey("all_ratings", "All ratings");
    }
}

// Searches anywhere in the text, from the clearest form to the vaguest: a ratio, a percentage,
// then the first number that fits a scale. A form whose values are out of range falls through to
// the next one.
std::optional<double> LibraryRating::movieTenScale(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    QString text = raw->trimmed();
    text.replace(u',', u'.');
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression ratio(QStringLiteral(R"((\d+(?:\.\d+)?)\s*/\s*(\d+(?:\.\d+)?))"));
    static const QRegularExpression percent(QStringLiteral(R"((\d+(?:\.\d+)?)\s*%)"));
    static const QRegularExpression number(QStringLiteral(R"((\d+(?:\.\d+)?))"));
    if (const auto m = ratio.match(text); m.hasMatch()) {
        bool okN = false;
        bool okD = false;
        const double n = m.captured(1).toDouble(&okN);
        const double d = m.captured(2).toDouble(&okD);
        // "4/5" gives 8. A divisor above 100 is not taken as a scale, which leaves the text to the
        // forms below.
        if (okN && okD && d > 0 && d <= 100)
            return n / d * 10;
    }
    if (const auto m = percent.match(text); m.hasMatch()) {
        bool ok = false;
        const double n = m.captured(1).toDouble(&ok);
        if (ok && n > 0 && n <= 100)
            return n / 10;
    }
    // Covers "85 percent", which the percent pattern misses; the 85 then gives 8.5.
    const bool isPercent = text.contains(u'%') || text.toLower().contains(QStringLiteral("percent"));
    for (auto it = number.globalMatch(text); it.hasNext();) {
        bool ok = false;
        const std::optional<double> n = finitePositive(it.next().captured(1).toDouble(&ok));
        if (!ok || !n)
            continue;
        // Numbers are tried in turn: in "2019 7.5" the first exceeds 10 and is passed over, the
        // second is returned. Up to 5 counts as a five-point rating, so 4 gives 8.
        if (*n <= 5)
            return *n * 2;
        if (*n <= 10)
            return *n;
        if (isPercent && *n <= 100)
            return *n / 10;
    }
    return std::nullopt;
}

// Stricter than the movie rule: the patterns are anchored, so the entire text has to be a number
// or a ratio, and "about 8" gives none.
std::optional<double> LibraryRating::seriesTenScale(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    QString text = raw->trimmed();
    text.replace(u',', u'.');
    static const QRegularExpression whole(QStringLiteral(R"(^(\d+([.]\d+)?)$)"));
    static const QRegularExpression ratio(QStringLiteral(R"(^(\d+([.]\d+)?)\s*/\s*(\d+)$)"));
    if (const auto m = whole.match(text); m.hasMatch()) {
        const double n = m.captured(1).toDouble();
        if (n <= 0)
            return std::nullopt;
        // "4.5" gives 9 and "7" stays 7. The ratio below is not doubled, so "4/10" gives 4.
        return n <= 5 ? n * 2 : n;
    }
    if (const auto m = ratio.match(text); m.hasMatch()) {
        const double d = m.captured(3).toDouble();
        if (d > 0)
            return m.captured(1).toDouble() / d * 10;
    }
    return std::nullopt;
}

std::optional<QString> LibraryDetailGenreCache::genre(qint64 id)
{
    // None has two meanings here, an id that is not recorded and one recorded without a genre;
    // enrichmentCandidates() uses contains() to tell them apart.
    const std::optional<QString> *found = m_cache.object(id);
    return found ? *found : std::nullopt;
}

qsizetype LibraryFacetTable::size() const
{
    qsizetype count = 0;
    for (const QHash<qint64, LibraryTitleFacets> &shard : m_shards)
        count += shard.size();
    return count;
}

LibraryDetailGenres LibraryDetailGenreCache::snapshot() const
{
    // A plain copy for work on another thread, so the cache itself is not read there. The keys
    // come from the cache, hence the unchecked dereference below.
    LibraryDetailGenres out;
    const QList<qint64> keys = m_cache.keys();
    out.reserve(keys.size());
    for (qint64 id : keys)
        out.insert(id, *m_cache.object(id));
    return out;
}

// A movie's own genre text comes first, and the fetched one is used only when that yields no
// tokens. Genre, cast, director, year and rating go through the memo; title and description are
// read for each movie.
template <>
LibraryTitleFacets LibraryFilters<MovieScreenTraits>::facetsOf(const MovieItem &item,
                                                               const std::optional<QString> &detailGenre,
                                                               LibraryFacetMemo &memo)
{
    LibraryTitleFacets f;
    // One memo entry serves the tokens, their lower-case form and the language codes, so a
    // repeated genre text is read once per memo.
    const LibraryGenreFacets genre =
        memoisedStored(memo.storedGenres, item.genre, [](const std::optional<QString> &t) {
            LibraryGenreFacets out;
            out.tokens = extractGenreTokens(t);
            out.lowered = loweredGenreTokens(out.tokens);
            if (t)
                appendLanguageCodes(*t, out.languages);
            return out;
        });
    f.genres = genre.tokens;
    f.genresLower = genre.lowered;
    if (f.genres.isEmpty() && detailGenre)
        std::tie(f.genres, f.genresLower) = genreTokensOf(memo, detailGenre);
    // In the order title, genre, description, cast, director; the texts that repeat across a
    // catalogue through the memo.
    QStringList languages;
    appendStoredLanguageCodes(item.title, languages);
    appendNewCodes(genre.languages, languages);
    appendStoredLanguageCodes(item.description, languages);
    appendMemoisedStoredLanguageCodes(memo, item.cast, languages);
    appendMemoisedStoredLanguageCodes(memo, item.director, languages);
    // Swaps the fresh list for the shared equal one, so titles with the same codes hold one
    // storage.
    f.languages = sharedCodeList(memo, languages);
    f.years = memoisedStored(memo.storedYears, item.year,
                             [](const std::optional<QString> &t) { return extractYearTokens(t); });
    f.rating = memoisedStored(memo.storedRatings, item.rating,
                              [](const std::optional<QString> &t) { return storedMovieRating(t); });
    return f;
}

// The reverse of the movies: a fetched genre wins and the series' own text is the fallback. The
// language codes still come from the own genre text, whichever one supplied the tokens.
template <>
LibraryTitleFacets LibraryFilters<SeriesScreenTraits>::facetsOf(const SeriesItem &item,
                                                                const std::optional<QString> &detailGenre,
                                                                LibraryFacetMemo &memo)
{
    LibraryTitleFacets f;
    if (detailGenre)
        std::tie(f.genres, f.genresLower) = genreTokensOf(memo, detailGenre);
    if (f.genres.isEmpty())
        std::tie(f.genres, f.genresLower) = genreTokensOf(memo, item.genre);
    QStringList languages;
    appendStoredLanguageCodes(item.title, languages);
    appendMemoisedLanguageCodes(memo, item.genre, languages);
    appendStoredLanguageCodes(item.plot, languages);
    f.languages = sharedCodeList(memo, languages);
    f.years = memoised(memo.years, item.year, [](const std::optional<QString> &t) { return extractYearTokens(t); });
    f.rating = memoised(memo.ratings, item.rating,
                        [](const std::optional<QString> &t) { return LibraryRating::seriesTenScale(t); });
    return f;
}

// Answers straight from the item's text, for titles that have no facets yet.
template <>
bool LibraryFilters<MovieScreenTraits>::hasOwnGenres(const MovieItem &item)
{
    return !extractGenreTokens(item.genre.toOptional()).isEmpty();
}

template <>
bool LibraryFilters<SeriesScreenTraits>::hasOwnGenres(const SeriesItem &item)
{
    return !extractGenreTokens(item.genre).isEmpty();
}

// Adds facets for the ids `table` lacks and leaves known ones as they are, so a title whose inputs
// changed has to be removed first. The small and the big path follow the same rule: the first
// title of an id supplies its facets.
template <typename Traits>
LibraryFacetTable LibraryFilters<Traits>::withFacets(LibraryFacetTable table, const QList<Item> &items,
                                                     const LibraryDetailGenres &details)
{
    // Big lists: ranges of titles on the helper threads, each with its own memo and its titles
    // sorted by shard; then the shards are filled side by side so that the first title of an id
    // wins, as below.
    if (items.size() >= kFilterParallelFrom) {
        using Derived = std::vector<std::pair<qint64, LibraryTitleFacets>>;
        // One slot per range and shard, sized before the threads start. A slot has a single
        // writer, so no lock is needed.
        std::vector<std::array<Derived, LibraryFacetTable::kShards>> derived(
            static_cast<std::size_t>(filterRangeCount(items.size())));
        // Only read during the first pass; the shards are written in the second, which starts when
        // the first is done.
        const LibraryFacetTable &known = table;
        forEachFilterRange(items.size(), [&](int r, qsizetype begin, qsizetype end) {
            // The memo has no lock, so each range has its own; a text that occurs in several
            // ranges is derived once in each.
            LibraryFacetMemo memo;
            auto &out = derived[std::size_t(r)];
            // An even split over the shards plus a quarter, since ids need not spread evenly.
            for (Derived &shard : out)
                shard.reserve(std::size_t((end - begin) / LibraryFacetTable::kShards * 5 / 4));
            for (qsizetype i = begin; i < end; ++i) {
                const Item &item = items.at(i);
                const qint64 id = Traits::idOf(item);
                if (!known.contains(id))
                    out[std::size_t(LibraryFacetTable::shardOf(id))].emplace_back(id, facetsOf(item, details.value(id), memo));
            }
        });
        // Now the work is split by shard: one call writes one shard and touches only slot `s` of
        // the ranges.
        forEachOnFilterHelpers(LibraryFacetTable::kShards, [&](int s) {
            qsizetype adding = 0;
            for (const auto &range : derived)
                adding += qsizetype(range[std::size_t(s)].size());
            // A shard with nothing to add is left as it came, without a detach or a reserve().
            if (adding == 0)
                return;
            QHash<qint64, LibraryTitleFacets> &shard = table.shard(s);
            shard.reserve(shard.size() + adding);
            // Last to first, one look-up each: a later title of the same id is overwritten by the first.
            for (auto range = derived.rbegin(); range != derived.rend(); ++range) {
                // If ranges 0 and 2 both hold id 7, range 2 is written first and range 0 replaces
                // it.
                Derived &entries = (*range)[std::size_t(s)];
                for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
                    shard.emplace(entry->first, std::move(entry->second));
                entries = {};
            }
        });
        return table;
    }
    LibraryFacetMemo memo;
    for (const Item &item : items) {
        const qint64 id = Traits::idOf(item);
        // Skips the ids the table came with as well as repeats within `items`.
        if (table.contains(id))
            continue;
        table.insert(id, facetsOf(item, details.value(id), memo));
    }
    return table;
}

template <typename Traits>
LibraryFilterOptions LibraryFilters<Traits>::options(const QList<Item> &items, const LibraryFacetTable &table)
{
    return optionsAligned(align(items, table));
}

namespace {

// The distinct values of some rows. On the parallel path each range fills its own instance, and
// unite() joins them on the calling thread.
struct FilterOptionSets {
    QSet<QString> genres;
    QSet<QString> languages;
    QSet<QString> years;

    // Titles share their token lists (one per distinct text): each list is read once.
    void gather(const LibraryTitleFacets *const *begin, const LibraryTitleFacets *const *end)
    {
        // Addresses are enough because the lists stay alive in the facets while this runs. Equal
        // lists in separate storage are read twice, which the sets absorb.
        QSet<const QString *> seen;
        const auto take = [&seen](const QStringList &list, QSet<QString> &into) {
            if (list.isEmpty() || seen.contains(list.constData()))
                return;
            seen.insert(list.constData());
            for (const QString &value : list)
                into.insert(value);
        };
        for (const LibraryTitleFacets *const *f = begin; f != end; ++f) {
            // A row without facets adds no choices.
            if (!*f)
                continue;
            take((*f)->genres, genres);
            take((*f)->languages, languages);
            take((*f)->years, years);
        }
    }
    void unite(const FilterOptionSets &other)
    {
        genres.unite(other.genres);
        languages.unite(other.languages);
        years.unite(other.years);
    }
};

} // namespace

template <typename Traits>
LibraryFilterOptions LibraryFilters<Traits>::optionsAligned(const LibraryAlignedFacets &facets)
{
    FilterOptionSets sets;
    const auto count = qsizetype(facets.size());
    if (count >= kFilterParallelFrom) {
        std::vector<FilterOptionSets> ranges(static_cast<std::size_t>(filterRangeCount(count)));
        forEachFilterRange(count, [&](int r, qsizetype begin, qsizetype end) {
            ranges[std::size_t(r)].gather(facets.data() + begin, facets.data() + end);
        });
        for (const FilterOptionSets &range : ranges)
            sets.unite(range);
    } else {
        sets.gather(facets.data(), facets.data() + count);
    }
    LibraryFilterOptions out{sets.genres.values(), sets.languages.values(), sets.years.values()};
    // QSet has no defined order, so the values are sorted here: genres by text, languages by
    // compareLanguageCodes(), years descending with "2021" ahead of "1999".
    std::sort(out.genres.begin(), out.genres.end());
    std::sort(out.languages.begin(), out.languages.end(),
              [](const QString &a, const QString &b) { return compareLanguageCodes(a, b) < 0; });
    std::sort(out.years.begin(), out.years.end(), std::greater<>());
    return out;
}

// Entry i belongs to row i and points into `table`, or is null for an id the table lacks. The
// pointers are valid only while that table lives unchanged.
template <typename Traits>
LibraryAlignedFacets LibraryFilters<Traits>::align(const QList<Item> &items, const LibraryFacetTable &table)
{
    // Full size from the start: the ranges write separate elements, and no growth moves them.
    LibraryAlignedFacets out(std::size_t(items.size()), nullptr);
    const auto fill = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            out[std::size_t(i)] = table.find(Traits::idOf(items.at(i)));
        }
    };
    if (items.size() >= kFilterParallelFrom)
        forEachFilterRange(items.size(), [&](int, qsizetype begin, qsizetype end) { fill(begin, end); });
    else
        fill(0, items.size());
    return out;
}

template <typename Traits>
QList<typename Traits::Item> LibraryFilters<Traits>::match(const QList<Item> &items, const LibraryFacetTable &table,
                                                           const LibraryFilterSelection &selection)
{
    return matchAligned(items, align(items, table), selection);
}

// Keeps the rows that pass every active criterion, in their original order.
template <typename Traits>
QList<typename Traits::Item> LibraryFilters<Traits>::matchAligned(const QList<Item> &items,
                                                                  const LibraryAlignedFacets &facets,
                                                                  const LibraryFilterSelection &selection)
{
    const std::optional<double> minRating = selection.minRating();
    // Returns the same storage, so sameFilterList() still recognises it as the source.
    if (!selection.genre && !selection.language && !selection.year && !minRating)
        return items;
    // Genres match regardless of case, against genresLower; year and language must match exactly.
    const QString genre = selection.genre ? selection.genre->toLower() : QString();
    std::vector<qsizetype> kept;
    // Rows beyond the shorter of the two are left out instead of read past the end.
    const qsizetype count = std::min(items.size(), qsizetype(facets.size()));
    for (qsizetype i = 0; i < count; ++i) {
        const LibraryTitleFacets *f = facets[std::size_t(i)];
        if (!f)
            continue;
        // With a minimum of 6 a title rated 6.0 stays; one without a rating goes.
        if (minRating && (!f->rating || *f->rating < *minRating))
            continue;
        if (selection.year && !f->years.contains(*selection.year))
            continue;
        if (selection.language && !f->languages.contains(*selection.language))
            continue;
        if (selection.genre && !f->genresLower.contains(genre))
            continue;
        kept.push_back(i);
    }
    // The count is known by now, so the space is reserved once and only kept titles are copied.
    QList<Item> out;
    out.reserve(qsizetype(kept.size()));
    for (qsizetype i : kept)
        out.append(items.at(i));
    return out;
}

// Brings m_facets up to date for `source`. The reference has to stay valid across the suspension;
// options() and filtered() pass their own by-value parameter and await at once.
template <typename Traits>
QCoro::Task<> LibraryFilterModel<Traits>::ensureFacets(const QList<Item> &source)
{
    if (m_stale.isEmpty() && sameFilterList(source, m_coveredSource))
        co_return;
    // Keeps the old table alive for the computation and later shows whether m_facets was replaced
    // meanwhile.
    std::shared_ptr<const LibraryFacetTable> before = m_facets;
    // Taken out in one step, so ids recorded during the computation collect in a fresh set.
    const QSet<qint64> stale = std::exchange(m_stale, {});
    // Captures copies and a snapshot instead of `this`, so the computation reads none of the
    // model's members.
    auto derive = [before, source, stale, details = m_details.snapshot()] {
        // Works on a copy, since other computations may hold the published table. Stale ids are
        // removed because withFacets() skips the ones it finds.
        LibraryFacetTable table = *before;
        for (qint64 id : stale)
            table.remove(id);
        LibraryFacetTable filled = LibraryFilters<Traits>::withFacets(std::move(table), source, details);
        auto shared = std::make_shared<const LibraryFacetTable>(std::move(filled));
        // Aligned only once the table sits in its shared place, because the rows point into it.
        auto aligned = std::make_shared<const LibraryAlignedFacets>(LibraryFilters<Traits>::align(source, *shared));
        return std::make_pair(std::move(shared), std::move(aligned));
    };
    auto built = co_await computeOffThreadIf(source.size() >= offThreadFrom, std::move(derive));
    // A reset meanwhile wins; its caller derives again.
    if (m_facets == before) {
        m_facets = std::move(built.first);
        if (m_stale.isEmpty()) {
            m_coveredSource = source;
            m_aligned = std::move(built.second);
        }
    }
}

// Takes the list by value: the coroutine needs it after its suspensions, when a caller's reference
// could be gone.
template <typename Traits>
QCoro::Task<LibraryFilterOptions> LibraryFilterModel<Traits>::options(QList<Item> source)
{
    // A hit is returned without a look at m_stale, so choices from a newly recorded genre appear
    // only after invalidateOptions().
    if (m_options && sameFilterList(source, m_optionsSource))
        co_return *m_options;
    co_await ensureFacets(source);
    std::shared_ptr<const LibraryFacetTable> table = m_facets;
    std::shared_ptr<const LibraryAlignedFacets> aligned =
        sameFilterList(source, m_coveredSource) ? m_aligned : nullptr;
    // Rows aligned with this very list save the look-ups by id; without them options() aligns the
    // list itself.
    auto gather = [table, aligned, source] {
        return aligned ? LibraryFilters<Traits>::optionsAligned(*aligned) : LibraryFilters<Traits>::options(source, *table);
    };
    LibraryFilterOptions built = co_await computeOffThreadIf(source.size() >= offThreadFrom, std::move(gather));
    m_optionsSource = source;
    m_options = built;
    co_return built;
}

// Answers without suspending. None means the result has to be computed, whereas an empty list is a
// valid result with no matches.
template <typename Traits>
std::optional<QList<typename Traits::Item>>
LibraryFilterModel<Traits>::cachedResult(const QList<Item> &source, const LibraryFilterSelection &selection) const
{
    if (!selection.isActive())
        return source;
    // The list and the selection both have to match. A recorded genre does not end the hit;
    // clearResult() does.
    if (m_result && sameFilterList(source, m_resultSource) && selection == m_resultSelection)
        return m_result;
    return std::nullopt;
}

template <typename Traits>
QCoro::Task<QList<typename Traits::Item>> LibraryFilterModel<Traits>::filtered(QList<Item> source,
                                                                              LibraryFilterSelection selection)
{
    if (std::optional<QList<Item>> cached = cachedResult(source, selection))
        co_return *cached;
    co_await ensureFacets(source);
    std::shared_ptr<const LibraryFacetTable> table = m_facets;
    std::shared_ptr<const LibraryAlignedFacets> aligned =
        sameFilterList(source, m_coveredSource) ? m_aligned : nullptr;
    auto narrow = [table, aligned, source, selection] {
        return aligned ? LibraryFilters<Traits>::matchAligned(source, *aligned, selection)
                       : LibraryFilters<Traits>::match(source, *table, selection);
    };
    QList<Item> result = co_await computeOffThreadIf(source.size() >= offThreadFrom, std::move(narrow));
    m_resultSource = source;
    m_resultSelection = selection;
    m_result = result;
    co_return result;
}

// Picks up to `limit` ids, in the order of `shown`, of titles that have neither genre tokens nor a
// recorded look-up.
template <typename Traits>
QList<qint64> LibraryFilterModel<Traits>::enrichmentCandidates(const QList<Item> &shown, int limit) const
{
    QList<qint64> out;
    for (const Item &item : shown) {
        if (out.size() >= limit)
            break;
        const qint64 id = Traits::idOf(item);
        // A look-up recorded without a genre counts too, so such a title is not picked again while
        // its record is kept.
        if (m_details.contains(id))
            continue;
        const LibraryTitleFacets *found = m_facets->find(id);
        // Without facets yet, the item's own text decides.
        const bool hasGenres = found ? !found->genres.isEmpty() : LibraryFilters<Traits>::hasOwnGenres(item);
        if (!hasGenres)
            out.append(id);
    }
    return out;
}

template <typename Traits>
bool LibraryFilterModel<Traits>::recordDetailGenre(qint64 id, std::optional<QString> genre)
{
    // Read before the move below takes `genre` away; true tells the caller that the text holds
    // usable tokens.
    const bool gained = !extractGenreTokens(genre).isEmpty();
    m_details.record(id, std::move(genre));
    // withFacets() skips known ids, so without this mark the title would keep its old facets; the
    // next ensureFacets() derives it again.
    m_stale.insert(id);
    return gained;
}

template <typename Traits>
void LibraryFilterModel<Traits>::invalidateOptions()
{
    // Clearing the source as well gives up this hold on the list's storage.
    m_optionsSource.clear();
    m_options.reset();
}

template <typename Traits>
void LibraryFilterModel<Traits>::clearResult()
{
    m_resultSource.clear();
    m_result.reset();
}

template <typename Traits>
void LibraryFilterModel<Traits>::clearAll()
{
    invalidateOptions();
    clearResult();
    m_details.clear();
    m_stale.clear();
    m_coveredSource.clear();
    m_aligned.reset();
    // A new object, not an emptied one: ensureFacets() compares the pointer to notice the reset
    // and then drops its own result. Readers dereference the table unchecked, so it must not be
    // null.
    m_facets = std::make_shared<const LibraryFacetTable>();
}

// The template bodies are in this file, so both kinds are instantiated here. Another kind needs
// the same two lines and its own facetsOf() and hasOwnGenres().
template struct LibraryFilters<MovieScreenTraits>;
template struct LibraryFilters<SeriesScreenTraits>;
template class LibraryFilterModel<MovieScreenTraits>;
template class LibraryFilterModel<SeriesScreenTraits>;
