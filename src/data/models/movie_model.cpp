#include "data/models/movie_model.h"

#include "core/utils/text_utils.h"
#include "data/models/movie_metadata.h"
#include "data/utils/stream_url_utils.h"
#include "platform/json/json_list_slices.h"

#include <QDate>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace MovieMetadata;

namespace {

using simdjson::dom::element_type;

// The members any rule reads. One pass over an object files each into its slot, so a rule
// never searches an object for a key.
enum Key : std::uint8_t {
    kStreamId,
    kName,
    kTitle,
    kStreamIcon,
    kMovieImage,
    kCover,
    kDuration,
    kContainerExtension,
    kCategoryId,
    kCast,
    kActors,
    kDirector,
    kCategoryName,
    kCategory,
    kPlot,
    kDescription,
    kMoviePlot,
    kYear,
    kReleaseDateSnake,
    kReleasedate,
    kReleaseDateCamel,
    kRelease,
    kRating,
    kRating5Based,
    kImdbRating,
    kTmdbRating,
    kVoteAverage,
    kGenre,
    kGenres,
    kMovieGenres,
    kGenreName,
    kGenreStr,
    kGenresStr,
    kInfo,
    kMovieData,
    kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "stream_id",     "name",         "title",        "stream_icon",
    "movie_image",   "cover",        "duration",     "container_extension",
    "category_id",   "cast",         "actors",       "director",
    "category_name", "category",     "plot",         "description",
    "movie_plot",    "year",         "release_date", "releasedate",
    "releaseDate",   "release",      "rating",       "rating_5based",
    "imdb_rating",   "tmdb_rating",  "vote_average", "genre",
    "genres",        "movie_genres", "genre_name",   "genre_str",
    "genres_str",    "info",         "movie_data",
};

constexpr unsigned kTableSize = 256;

inline std::uint64_t load8(const char *p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t load4(const char *p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// Equal bytes of two texts of `n` bytes each, by word loads that stay inside both (the last
// word overlaps the one before it) rather than a call to memcmp: keys and shared texts are short.
inline bool sameBytes(const char *a, const char *b, size_t n)
{
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (load8(a + i) != load8(b + i))
                return false;
        }
        return load8(a + n - 8) == load8(b + n - 8);
    }
    if (n >= 4)
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

inline bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

constexpr unsigned keyHash(std::string_view k)
{
    return (unsigned(k.size()) * 31u + unsigned(static_cast<unsigned char>(k.front())) * 7u
            + unsigned(static_cast<unsigned char>(k[k.size() / 2])) * 3u
            + unsigned(static_cast<unsigned char>(k.back())))
           & (kTableSize - 1);
}

struct KeyTable {
    std::array<std::uint8_t, kTableSize> slot{};

    constexpr KeyTable()
    {
        for (auto &s : slot)
            s = kKeyCount;
        for (std::uint8_t key = 0; key < kKeyCount; ++key) {
            unsigned h = keyHash(kKeyNames[key]);
            while (slot[h] != kKeyCount)
                h = (h + 1) & (kTableSize - 1);
            slot[h] = key;
        }
    }

    [[nodiscard]] int find(std::string_view k) const
    {
        if (k.empty() || k.size() > 19)
            return -1;
        for (unsigned h = keyHash(k);; h = (h + 1) & (kTableSize - 1)) {
            const std::uint8_t key = slot[h];
            if (key == kKeyCount)
                return -1;
            if (sameText(kKeyNames[key], k))
                return key;
        }
    }
};

constexpr KeyTable kKeys;

// The wanted members of one object. A JSON null reads as none; the first of duplicate keys
// wins, as a key look-up would have it.
struct Source {
    // Filled only where `seen` says: a movie reads three sources, most of them small.
    union Slot {
        JsonValue value;
        Slot() {}
    };
    std::array<Slot, kKeyCount> values;
    std::uint64_t seen = 0;

    void read(const JsonValue &json)
    {
        simdjson::dom::object object;
        if (json.get_object().get(object) != simdjson::SUCCESS)
            return;
        for (const auto field : object) {
            const int key = kKeys.find(field.key);
            if (key < 0 || (seen & (std::uint64_t(1) << key)))
                continue;
            seen |= std::uint64_t(1) << key;
            values[size_t(key)].value = field.value;
        }
    }

    [[nodiscard]] const JsonValue *get(Key key) const
    {
        if (!(seen & (std::uint64_t(1) << key)) || values[key].value.is_null())
            return nullptr;
        return &values[key].value;
    }

    [[nodiscard]] bool isObject(Key key) const
    {
        const JsonValue *v = get(key);
        return v && v->is_object();
    }
};

// The first value that is not none.
const JsonValue *firstOf(std::initializer_list<const JsonValue *> values)
{
    for (const JsonValue *v : values) {
        if (v)
            return v;
    }
    return nullptr;
}

// A decoded text: a view into the document or a constant, or its text form in `storage`. Never
// moved once set, so the view may point into `storage`.
struct Text {
    std::string_view view;
    std::string storage;
};

// parseString: none gives the fallback, a string its bytes ("null" the fallback), any other
// value its text form.
void readText(Text &out, const JsonValue *value, std::string_view fallback)
{
    if (!value) {
        out.view = fallback;
    } else if (value->is_string()) {
        const std::string_view text = value->get_string().value_unsafe();
        out.view = text == "null" ? fallback : text;
    } else {
        out.view = textOf(value, out.storage);
    }
}

// A quick hash of a short text, eight bytes at a time.
size_t quickHash(std::string_view key)
{
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = key.size() * kMul;
    const char *p = key.data();
    size_t n = key.size();
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMul;
        h ^= h >> 29;
    }
    if (n > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * kMul;
    }
    // The slot is taken from the low bits, which the multiplications alone leave weak.
    h ^= h >> 32;
    h *= kMul;
    return size_t(h ^ (h >> 29));
}

// Values of one list decoded once and shared by every title that repeats them, by their UTF-8
// key; it stops growing at a bound, so a field whose values never repeat costs little. Looked up
// for every title, so the table is small: eight bytes a slot (part of the hash and the entry),
// the keys in one block, the values apart.
template <typename V>
class Memo {
public:
    // The value stored for `key`, else null; `make()` is stored for it while there is room.
    template <typename Make>
    V &get(std::string_view key, Make &&make)
    {
        if (key.size() > kMaxLength) {
            m_scratch = make();
            return m_scratch;
        }
        const size_t hash = quickHash(key);
        const auto tag = std::uint32_t(std::uint64_t(hash) >> 32);
        const size_t mask = m_slots.size() - 1;
        if (!m_slots.empty()) {
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const std::uint64_t slot = m_slots[i];
                if (slot == 0)
                    break;
                if (std::uint32_t(slot >> 32) == tag) {
                    Entry &entry = m_entries[std::uint32_t(slot) - 1];
                    if (entry.keySize == key.size() && sameBytes(m_keys.data() + entry.keyAt, key.data(), key.size()))
                        return entry.value;
                }
            }
        }
        if (m_entries.size() >= kMaxEntries) {
            m_scratch = make();
            return m_scratch;
        }
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        const auto at = std::uint32_t(m_keys.size());
        m_keys.append(key);
        m_entries.push_back(Entry{at, std::uint32_t(key.size()), make()});
        place(tag, hash, std::uint32_t(m_entries.size()));
        return m_entries.back().value;
    }

    // Whether `key` is stored (a shared value) or would be.
    [[nodiscard]] bool hasRoom() const { return m_entries.size() < kMaxEntries; }
    // Whether `value`, from get(), is the stored one rather than made for that call only.
    [[nodiscard]] bool isStored(const V &value) const { return &value != &m_scratch; }

private:
    static constexpr size_t kMaxEntries = 4096;
    static constexpr size_t kMaxLength = 512;

    struct Entry {
        std::uint32_t keyAt = 0;
        std::uint32_t keySize = 0;
        V value{};
    };

    void place(std::uint32_t tag, size_t hash, std::uint32_t entry)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = (std::uint64_t(tag) << 32) | entry;
    }

    void grow()
    {
        m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), 0);
        for (size_t e = 0; e < m_entries.size(); ++e) {
            const Entry &entry = m_entries[e];
            const size_t hash = quickHash(std::string_view(m_keys.data() + entry.keyAt, entry.keySize));
            place(std::uint32_t(std::uint64_t(hash) >> 32), hash, std::uint32_t(e + 1));
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::deque<Entry> m_entries; // never moved: a value stays where get() found it
    std::string m_keys;
    V m_scratch{};
};

// Shared texts by their bytes.
class TextPool {
public:
    // A copy of the shared text.
    CompactText text(std::string_view utf8)
    {
        return m_memo.get(utf8, [utf8] { return CompactTextCopier(CompactText::fromUtf8(utf8)); }).copy();
    }
    [[nodiscard]] bool hasRoom() const { return m_memo.hasRoom(); }

private:
    Memo<CompactTextCopier> m_memo;
};

// The usable genre texts of a plain list item's genre values, in the order the rule tries them,
// and the text taken for each set of category hints met so far.
struct GenreCandidates {
    std::vector<std::string> texts;
    std::vector<CompactTextCopier> shared;    // by text, made on first use
    std::vector<std::uint8_t> takenByCategory; // by SharedCategoryHints::index: 0 not yet, 1 none, else 2 + text
};

// The category hints of a plain list item's category values.
struct SharedCategoryHints {
    CategoryHints hints;
    std::uint32_t index = 0; // dense, for the stored ones
};

} // namespace

// What one list's titles share.
struct MovieListPools {
    TextPool duration;
    TextPool extension;
    TextPool category;
    TextPool rating;
    TextPool director;
    TextPool cast;
    TextPool posterFolder;
    Memo<std::optional<double>> ratingValues;
    TextPool genreTexts;
    Memo<GenreCandidates> genreCandidates;
    Memo<SharedCategoryHints> categoryHints;
    std::uint32_t categoryCount = 0;
    std::array<CompactTextCopier, 201> tenPointUpTo20;             // by the rounded tenths
    std::unordered_map<double, CompactTextCopier> tenPoint;        // the rest, by the rounded tenths
    std::array<CompactTextCopier, 141> singleYears;                // by the year's bit, the last for none
    std::unordered_map<std::bitset<140>, CompactTextCopier> years; // two or more
    std::string scratch;
};

namespace {

// Ten-point value of one rating candidate.
std::optional<double> tenPointOf(const JsonValue *value, MovieListPools *pools)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case element_type::INT64: return tenPointFromNumber(double(value->get_int64().value_unsafe()));
    case element_type::UINT64: return tenPointFromNumber(double(value->get_uint64().value_unsafe()));
    case element_type::DOUBLE: return tenPointFromNumber(value->get_double().value_unsafe());
    case element_type::STRING:
        if (pools) {
            std::string storage;
            const std::string_view text = textOf(value, storage);
            return pools->ratingValues.get(text, [text] { return tenPointFromText(text); });
        }
        [[fallthrough]];
    default: {
        std::string storage;
        return tenPointFromText(textOf(value, storage));
    }
    }
}

// The genre text of a value, as UTF-8.
std::string genreTextOf(const JsonValue &value);

constexpr std::array<std::string_view, 5> kLabelKeys = {"name", "genre", "title", "genre_name", "label"};

// The label of a genre object: the first label key that is not none, as text, trimmed.
std::string labelOf(const simdjson::dom::object &object)
{
    for (std::string_view key : kLabelKeys) {
        JsonValue v;
        if (object.at_key(key).get(v) != simdjson::SUCCESS || v.is_null())
            continue;
        std::string storage;
        return std::string(trimmed(textOf(&v, storage)));
    }
    return {};
}

void collectMemberGenres(const simdjson::dom::object &object, GenreJoiner &joiner)
{
    for (const auto field : object) {
        std::string text = genreTextOf(field.value);
        if (!text.empty())
            joiner.addOwned(std::move(text));
    }
}

std::string genreTextOf(const JsonValue &value)
{
    switch (value.type()) {
    case element_type::NULL_VALUE: return {};
    case element_type::ARRAY: {
        GenreJoiner joiner;
        simdjson::dom::array items;
        if (value.get_array().get(items) != simdjson::SUCCESS)
            return {};
        for (const JsonValue item : items) {
            if (item.is_object()) {
                const simdjson::dom::object object = item.get_object().value_unsafe();
                std::string label = labelOf(object);
                if (!label.empty())
                    joiner.addOwned(std::move(label));
                else
                    collectMemberGenres(object, joiner);
            } else {
                std::string text = genreTextOf(item);
                if (!text.empty())
                    joiner.addOwned(std::move(text));
            }
        }
        return joiner.resultUtf8();
    }
    case element_type::OBJECT: {
        const simdjson::dom::object object = value.get_object().value_unsafe();
        std::string label = labelOf(object);
        if (!label.empty())
            return label;
        GenreJoiner joiner;
        collectMemberGenres(object, joiner);
        return joiner.resultUtf8();
    }
    default: {
        std::string storage;
        const std::string_view text = trimmed(textOf(&value, storage));
        if (text.empty())
            return {};
        GenreJoiner joiner;
        joiner.add(text);
        return joiner.resultUtf8();
    }
    }
}

// The genre text of a candidate, when it is one the rules may take.
std::optional<std::string> usableGenreOf(const JsonValue *value)
{
    if (!value)
        return std::nullopt;
    std::string text = genreTextOf(*value);
    if (text.empty() || equalsIgnoringCase(text, "unknown"))
        return std::nullopt;
    return text;
}

constexpr std::string_view kUntitledMovie = "Untitled Movie";
constexpr std::string_view kUnknownDuration = "Unknown duration";
constexpr std::string_view kDefaultExtension = "mp4";
constexpr std::string_view kNoDescription = "No description available.";

constexpr std::array<Key, 6> kGenreKeys = {kGenre, kGenres, kMovieGenres, kGenreName, kGenreStr, kGenresStr};

// The three sources of one reply object.
struct Sources {
    Source top;
    Source movieData;
    Source rawInfo; // "info" itself, read only when it is an object
    const Source *info = nullptr;

    explicit Sources(const JsonValue &json)
    {
        static const Source empty;
        top.read(json);
        if (top.isObject(kMovieData))
            movieData.read(*top.get(kMovieData));
        const bool hasInfoObject = top.isObject(kInfo);
        if (hasInfoObject)
            rawInfo.read(*top.get(kInfo));
        // "info" when it is not none (even when it is not an object), else "movie_data".
        info = top.get(kInfo) ? (hasInfoObject ? &rawInfo : &empty) : (top.isObject(kMovieData) ? &movieData : &empty);
    }

    Sources(const Sources &) = delete;
    Sources &operator=(const Sources &) = delete;

    // Neither "info" nor "movie_data" carries anything: a plain list item.
    [[nodiscard]] bool topOnly() const { return info->seen == 0 && movieData.seen == 0; }

    [[nodiscard]] std::array<const JsonValue *, 6> categoryCandidates() const
    {
        return {top.get(kCategoryName), info->get(kCategoryName), movieData.get(kCategoryName),
                top.get(kCategory),     info->get(kCategory),     movieData.get(kCategory)};
    }
};

// One movie's fields as UTF-8, before they become QStrings or compact texts.
struct DecodedMovie {
    qint64 streamId = 0;
    const JsonValue *titleValue = nullptr;
    Text title;
    Text poster;
    Text duration;
    Text extension;
    Text cast;
    Text director;
    std::optional<qint64> categoryId;
    std::optional<std::string_view> categoryName;
    std::string categoryStorage;
    std::string_view description;
    std::string descriptionStorage;
    YearSet years;
    std::optional<double> ratingValue;
    std::string_view ratingText;
    std::string ratingStorage;

    DecodedMovie() = default;
    DecodedMovie(const DecodedMovie &) = delete;
    DecodedMovie &operator=(const DecodedMovie &) = delete;
};

std::array<const JsonValue *, 15> ratingCandidates(const Sources &s)
{
    const Source &info = *s.info;
    const Source &top = s.top;
    const Source &md = s.movieData;
    return {info.get(kRating),      top.get(kRating),      md.get(kRating),       info.get(kRating5Based),
            top.get(kRating5Based), md.get(kRating5Based), info.get(kImdbRating), top.get(kImdbRating),
            md.get(kImdbRating),    info.get(kTmdbRating), top.get(kTmdbRating),  md.get(kTmdbRating),
            info.get(kVoteAverage), top.get(kVoteAverage), md.get(kVoteAverage)};
}

// Everything but the genre.
void decodeFields(const Sources &s, int currentYear, DecodedMovie &d, MovieListPools *pools)
{
    const Source &top = s.top;
    const Source &info = *s.info;
    const Source &md = s.movieData;
    {
        const JsonValue *id = firstOf({top.get(kStreamId), md.get(kStreamId), info.get(kStreamId)});
        d.streamId = id ? parseInt(*id) : 0;
    }
    d.titleValue = firstOf({top.get(kName), info.get(kName), info.get(kTitle), top.get(kTitle)});
    readText(d.title, d.titleValue, kUntitledMovie);
    readText(d.poster, firstOf({top.get(kStreamIcon), info.get(kMovieImage), info.get(kCover), top.get(kMovieImage)}),
             {});
    readText(d.duration, firstOf({top.get(kDuration), info.get(kDuration)}), kUnknownDuration);
    readText(d.extension,
             firstOf({top.get(kContainerExtension), info.get(kContainerExtension), md.get(kContainerExtension)}),
             kDefaultExtension);
    {
        const JsonValue *id = firstOf({top.get(kCategoryId), info.get(kCategoryId), md.get(kCategoryId)});
        const qint64 categoryId = id ? parseInt(*id) : 0;
        if (categoryId >= 1)
            d.categoryId = categoryId;
    }
    readText(d.cast, firstOf({info.get(kCast), info.get(kActors), top.get(kCast), top.get(kActors)}), {});
    readText(d.director, firstOf({info.get(kDirector), top.get(kDirector), md.get(kDirector)}), {});

    for (const JsonValue *candidate : s.categoryCandidates()) {
        d.categoryStorage.clear();
        const std::string_view name = trimmed(textOf(candidate, d.categoryStorage));
        if (isUsableCategoryName(name)) {
            d.categoryName = name;
            break;
        }
    }

    {
        const std::array<const JsonValue *, 7> candidates = {
            top.get(kPlot),
            top.get(kDescription),
            md.get(kPlot),
            md.get(kDescription),
            s.rawInfo.get(kPlot),
            s.rawInfo.get(kDescription),
            s.rawInfo.get(kMoviePlot),
        };
        d.description = kNoDescription;
        for (const JsonValue *candidate : candidates) {
            d.descriptionStorage.clear();
            const std::string_view text = trimmed(textOf(candidate, d.descriptionStorage));
            if (!text.empty() && !equalsIgnoringCase(text, "null")) {
                d.description = text;
                break;
            }
        }
    }

    {
        const int maxYear = currentYear + 1;
        const std::array<const JsonValue *, 13> candidates = {
            info.get(kYear),
            md.get(kYear),
            top.get(kYear),
            info.get(kReleaseDateSnake),
            info.get(kReleasedate),
            info.get(kReleaseDateCamel),
            md.get(kReleaseDateSnake),
            md.get(kReleaseDateCamel),
            top.get(kReleaseDateSnake),
            top.get(kReleaseDateCamel),
            info.get(kRelease),
            md.get(kRelease),
            top.get(kRelease),
        };
        for (const JsonValue *candidate : candidates) {
            if (!candidate)
                continue;
            std::string storage;
            d.years.collect(textOf(candidate, storage), maxYear);
        }
        d.years.collect(d.title.view, maxYear);
    }

    {
        const std::array<const JsonValue *, 15> candidates = ratingCandidates(s);
        for (const JsonValue *candidate : candidates) {
            const std::optional<double> value = tenPointOf(candidate, pools);
            if (value && *value > 0 && std::isfinite(*value)) {
                d.ratingValue = value;
                break;
            }
        }
        if (!d.ratingValue) {
            for (const JsonValue *candidate : candidates) {
                d.ratingStorage.clear();
                const std::string_view text = trimmed(textOf(candidate, d.ratingStorage));
                if (!text.empty() && text != "0" && text != "0.0" && !equalsIgnoringCase(text, "null")) {
                    d.ratingText = text;
                    break;
                }
            }
        }
    }
}

// The genre rule, as UTF-8; "" when no candidate gives one.
std::string genreOf(const Sources &s)
{
    for (Key key : kGenreKeys) {
        if (std::optional<std::string> genre = usableGenreOf(s.info->get(key)))
            return std::move(*genre);
    }
    CategoryHints hints;
    for (const JsonValue *candidate : s.categoryCandidates()) {
        std::string storage;
        const std::string_view text = trimmed(textOf(candidate, storage));
        if (!text.empty())
            hints.add(text);
    }
    for (Key key : kGenreKeys) {
        for (const Source *source : std::array<const Source *, 2>{&s.movieData, &s.top}) {
            std::optional<std::string> candidate = usableGenreOf(source->get(key));
            if (candidate && !hints.looksLikeCategory(*candidate))
                return std::move(*candidate);
        }
    }
    return {};
}

// Appends a string or none to a key, length first, so that no two sequences of them give one key.
bool addKeyText(std::string &key, const JsonValue *value)
{
    if (!value) {
        key += '\x01';
        return true;
    }
    if (!value->is_string())
        return false;
    const std::string_view text = value->get_string().value_unsafe();
    const auto size = std::uint32_t(text.size());
    key += '\x02';
    key.append(reinterpret_cast<const char *>(&size), sizeof size);
    key += text;
    return true;
}

// Appends a genre value to a key: a string or none, or a list of strings and of objects whose
// first label is a string that is not blank (the genre rule reads nothing else of them).
bool addKeyGenre(std::string &key, const JsonValue *value)
{
    if (!value || !value->is_array())
        return addKeyText(key, value);
    const simdjson::dom::array items = value->get_array().value_unsafe();
    const auto count = std::uint32_t(items.size());
    key += '\x03';
    key.append(reinterpret_cast<const char *>(&count), sizeof count);
    for (const JsonValue item : items) {
        if (item.is_string()) {
            addKeyText(key, &item);
            continue;
        }
        if (!item.is_object())
            return false;
        const simdjson::dom::object object = item.get_object().value_unsafe();
        JsonValue label;
        bool found = false;
        for (std::string_view labelKey : kLabelKeys) {
            if (object.at_key(labelKey).get(label) == simdjson::SUCCESS && !label.is_null()) {
                found = true;
                break;
            }
        }
        std::string storage;
        if (!found || !label.is_string() || trimmed(textOf(&label, storage)).empty())
            return false;
        key += '\x04';
        addKeyText(key, &label);
    }
    return true;
}

// The genre of a plain list item (its category and genre values strings or none) depends only on
// those values: its usable genre texts are found once per genre values, the category hints once
// per category values, and the text taken once per pair of them.
CompactText sharedGenreOf(const Sources &s, MovieListPools &pools)
{
    if (!s.topOnly())
        return CompactText::fromUtf8(genreOf(s));
    std::string &key = pools.scratch;
    key.clear();
    for (Key k : kGenreKeys) {
        if (!addKeyGenre(key, s.top.get(k)))
            return CompactText::fromUtf8(genreOf(s));
    }
    GenreCandidates &genres = pools.genreCandidates.get(key, [&s] {
        GenreCandidates candidates;
        for (Key k : kGenreKeys) {
            if (std::optional<std::string> genre = usableGenreOf(s.top.get(k)))
                candidates.texts.push_back(std::move(*genre));
        }
        candidates.shared.resize(candidates.texts.size());
        return candidates;
    });
    if (genres.texts.empty())
        return {};
    key.clear();
    for (Key k : {kCategoryName, kCategory}) {
        if (!addKeyText(key, s.top.get(k)))
            return CompactText::fromUtf8(genreOf(s));
    }
    SharedCategoryHints &category = pools.categoryHints.get(key, [&s, &pools] {
        SharedCategoryHints hints;
        for (Key k : {kCategoryName, kCategory}) {
            std::string storage;
            const std::string_view text = trimmed(textOf(s.top.get(k), storage));
            if (!text.empty())
                hints.hints.add(text);
        }
        hints.index = pools.categoryCount;
        return hints;
    });
    const bool categoryStored = pools.categoryHints.isStored(category);
    if (categoryStored && category.index == pools.categoryCount)
        ++pools.categoryCount;
    const auto choose = [&genres, &category] {
        for (size_t i = 0; i < genres.texts.size(); ++i) {
            if (!category.hints.looksLikeCategory(genres.texts[i]))
                return int(i);
        }
        return -1;
    };
    int taken = 0;
    if (pools.genreCandidates.isStored(genres) && categoryStored) {
        std::vector<std::uint8_t> &byCategory = genres.takenByCategory;
        if (byCategory.size() <= category.index)
            byCategory.resize(category.index + 1, 0);
        if (byCategory[category.index] == 0)
            byCategory[category.index] = std::uint8_t(choose() + 2);
        taken = int(byCategory[category.index]) - 2;
    } else {
        taken = choose();
    }
    if (taken < 0)
        return {};
    CompactTextCopier &shared = genres.shared[size_t(taken)];
    if (shared.text().isEmpty())
        shared = CompactTextCopier(pools.genreTexts.text(genres.texts[size_t(taken)]));
    return shared.copy();
}

} // namespace

MovieModel MovieModel::fromJson(const JsonValue &json) { return fromJson(json, QDate::currentDate().year()); }

MovieModel MovieModel::fromJson(const JsonValue &json, int currentYear)
{
    const Sources sources(json);
    DecodedMovie d;
    decodeFields(sources, currentYear, d, nullptr);
    MovieModel m;
    m.streamId = d.streamId;
    m.title = toQString(d.title.view);
    m.poster = toQString(d.poster.view);
    m.description = toQString(d.description);
    m.duration = toQString(d.duration.view);
    m.containerExtension = toQString(d.extension.view);
    m.categoryId = d.categoryId;
    if (d.categoryName)
        m.categoryName = toQString(*d.categoryName);
    m.rating = d.ratingValue ? formatTenPoint(*d.ratingValue) : toQString(d.ratingText);
    m.year = d.years.joined();
    m.genre = toQString(genreOf(sources));
    m.cast = toQString(d.cast.view);
    m.director = toQString(d.director.view);
    return m;
}

namespace {

// The tail of a title's stream URL after the list's shared prefix: "<id>.<extension>".
std::string_view streamUrlTailOf(const StreamUrlPrefix &prefix, qint64 id, std::string_view extension,
                                 std::string &storage)
{
    bool plain = !extension.empty();
    for (const char c : extension)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (plain) {
        std::array<char, 24> number{};
        const auto [end, ec] = std::to_chars(number.data(), number.data() + number.size(), id);
        Q_UNUSED(ec)
        storage.assign(number.data(), end);
        storage += '.';
        storage += extension;
        return storage;
    }
    const QByteArray tail = prefix.tail(id, toQString(extension)).toUtf8();
    storage.assign(tail.constData(), size_t(tail.size()));
    return storage;
}

CompactText sharedPrefixOf(const StreamUrlPrefix &prefix)
{
    const QByteArray utf8 = prefix.prefix().toUtf8();
    return CompactText::fromUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// A poster as its shared folder ("https://host/path/"), when the folder repeats, and the rest.
CompactText::Part posterPartOf(std::string_view poster, MovieListPools &pools, CompactText &folder)
{
    const size_t slash = poster.rfind('/');
    if (slash == std::string_view::npos || slash + 1 >= poster.size() || !pools.posterFolder.hasRoom())
        return {nullptr, poster};
    folder = pools.posterFolder.text(poster.substr(0, slash + 1));
    return {nullptr, poster.substr(slash + 1), &folder};
}

// Fills `item` (a new one) in place; false when the title has no positive stream id.
bool fillItem(MovieItem &item, const JsonValue &json, int currentYear, const StreamUrlPrefix &prefix,
              CompactTextCopier &sharedPrefix, MovieListPools &pools)
{
    const Sources sources(json);
    DecodedMovie d;
    decodeFields(sources, currentYear, d, &pools);
    item.id = d.streamId;
    if (d.streamId <= 0)
        return false;
    {
        // The title's own texts in one block.
        std::string urlTail;
        CompactText folder;
        CompactText urlPrefix = sharedPrefix.copy();
        const std::array<CompactText::Part, 4> parts = {
            CompactText::Part{nullptr, d.title.view},
            posterPartOf(d.poster.view, pools, folder),
            CompactText::Part{nullptr, d.description},
            CompactText::Part{nullptr, streamUrlTailOf(prefix, d.streamId, d.extension.view, urlTail), &urlPrefix},
        };
        std::array<CompactText, 4> texts;
        CompactText::together(parts.data(), texts.data(), parts.size());
        item.title = std::move(texts[0]);
        item.poster = std::move(texts[1]);
        item.description = std::move(texts[2]);
        item.streamUrl = std::move(texts[3]);
    }
    item.duration = pools.duration.text(d.duration.view);
    item.categoryId = d.categoryId;
    if (d.categoryName)
        item.categoryName = pools.category.text(*d.categoryName);
    if (d.ratingValue) {
        // The text depends only on the rounded tenths.
        const double tenths = std::round(*d.ratingValue * 10);
        if (tenths >= 0 && tenths < double(pools.tenPointUpTo20.size())) {
            CompactTextCopier &text = pools.tenPointUpTo20[size_t(tenths)];
            if (text.text().isEmpty())
                text = CompactTextCopier(CompactText(formatTenPoint(*d.ratingValue)));
            item.rating = text.copy();
        } else {
            auto it = pools.tenPoint.find(tenths);
            if (it == pools.tenPoint.end())
                it = pools.tenPoint.emplace(tenths, CompactTextCopier(CompactText(formatTenPoint(*d.ratingValue))))
                         .first;
            item.rating = it->second.copy();
        }
    } else {
        item.rating = pools.rating.text(d.ratingText);
    }
    {
        const std::bitset<140> &bits = d.years.bits();
        const size_t count = bits.count();
        if (count <= 1) {
            const size_t at = count == 1 ? bits._Find_first() : bits.size();
            CompactTextCopier &text = pools.singleYears[at];
            if (text.text().isEmpty())
                text = CompactTextCopier(CompactText::fromUtf8(d.years.joinedUtf8()));
            item.year = text.copy();
        } else {
            auto it = pools.years.find(bits);
            if (it == pools.years.end())
                it = pools.years.emplace(bits, CompactTextCopier(CompactText::fromUtf8(d.years.joinedUtf8()))).first;
            item.year = it->second.copy();
        }
    }
    item.genre = sharedGenreOf(sources, pools);
    item.cast = pools.cast.text(d.cast.view);
    item.director = pools.director.text(d.director.view);
    return true;
}

CompactText compactOf(const QString &text) { return CompactText(text); }

} // namespace

MovieItem MovieModel::toEntity(const AuthCredentials &credentials) const
{
    return toEntity(StreamUrlPrefix::movie(credentials));
}

MovieItem MovieModel::toEntity(const StreamUrlPrefix &prefix) const
{
    MovieItem item;
    item.id = streamId;
    item.streamUrl = compactOf(prefix.url(streamId, containerExtension));
    item.title = title;
    item.poster = poster;
    item.description = description;
    item.duration = duration;
    item.categoryId = categoryId;
    item.categoryName = categoryName;
    item.rating = rating;
    item.year = year;
    item.genre = genre;
    item.cast = cast;
    item.director = director;
    return item;
}

QList<MovieItem> MovieModel::toEntities(QList<MovieModel> models, const AuthCredentials &credentials)
{
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(credentials);
    const CompactText sharedPrefix = sharedPrefixOf(prefix);
    QList<MovieItem> movies;
    movies.reserve(models.size());
    for (const MovieModel &model : models) {
        MovieItem item = model.toEntity(prefix);
        const QByteArray tail = prefix.tail(model.streamId, model.containerExtension).toUtf8();
        item.streamUrl = CompactText::withPrefix(sharedPrefix, std::string_view(tail.constData(), size_t(tail.size())));
        movies.append(std::move(item));
    }
    return movies;
}

MovieModel::ListDecoder::ListDecoder(int currentYear, StreamUrlPrefix prefix)
    : m_currentYear(currentYear)
    , m_prefix(std::move(prefix))
    , m_sharedPrefix(sharedPrefixOf(m_prefix))
    , m_pools(std::make_unique<MovieListPools>())
{}

MovieModel::ListDecoder::~ListDecoder() = default;

void MovieModel::ListDecoder::append(const simdjson::dom::array &items, QList<MovieItem> &movies)
{
    for (const JsonValue item : items) {
        if (!item.is_object())
            continue;
        // Made in place: a list of 100,000 titles moves none of them.
        if (!fillItem(movies.emplaceBack(), item, m_currentYear, m_prefix, m_sharedPrefix, *m_pools))
            movies.removeLast();
    }
}

QList<MovieItem> MovieModel::itemsFromJson(const simdjson::dom::array &items, int currentYear,
                                           const StreamUrlPrefix &prefix)
{
    ListDecoder decoder(currentYear, prefix);
    QList<MovieItem> movies;
    movies.reserve(qsizetype(items.size()));
    decoder.append(items, movies);
    return movies;
}

namespace {

// Runs of the list read by whichever thread takes them first, each thread with one decoder for
// all the runs it takes. Shared with the pool's tasks, which may start after the work is done:
// they then find no run left and touch nothing else.
struct SharedListDecode {
    explicit SharedListDecode(JsonListSlices list)
        : slices(std::move(list))
    {}

    const JsonListSlices slices;
    int currentYear = 0;
    StreamUrlPrefix prefix;
    size_t sliceBytes = 0;
    std::vector<size_t> bounds;            // run r from bounds[r] to bounds[r + 1]
    std::vector<QList<MovieItem>> results; // by run
    std::vector<char> failed;              // by run
    qsizetype firstCapacity = 0;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable runDone;
    size_t done = 0;

    [[nodiscard]] size_t runCount() const { return bounds.size() - 1; }

    void work()
    {
        std::optional<MovieModel::ListDecoder> decoder;
        for (;;) {
            const size_t run = next.fetch_add(1, std::memory_order_relaxed);
            if (run >= runCount())
                return;
            bool ok = false;
            try {
                if (!decoder)
                    decoder.emplace(currentYear, prefix);
                if (run == 0)
                    results[run].reserve(firstCapacity);
                QList<MovieItem> &movies = results[run];
                ok = slices.readRun(bounds[run], bounds[run + 1], sliceBytes,
                                    [&](const simdjson::dom::array &items) { decoder->append(items, movies); });
            } catch (...) {
                ok = false; // reading on one thread meets it again and throws
            }
            failed[run] = ok ? 0 : 1;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++done;
            }
            runDone.notify_all();
        }
    }
};

constexpr int kMaxListThreads = 4;
// A reply shorter than this many slices is read on the calling thread alone.
constexpr size_t kMinSharedSlices = 4;
// The list read by up to `threads` threads; none when a run does not read (the caller then
// reads it on one thread, which tells a stray comma from a broken list).
std::optional<QList<MovieItem>> sharedItemsOf(const JsonListSlices &slices, int threads, int currentYear,
                                              const StreamUrlPrefix &prefix, size_t sliceBytes)
{
    auto shared = std::make_shared<SharedListDecode>(slices);
    // A few runs per thread, so that a thread that starts late still finds work.
    const size_t wanted = std::min(size_t(threads) * 4, slices.size() / sliceBytes);
    shared->bounds = slices.runBounds(wanted, sliceBytes);
    const size_t runCount = shared->runCount();
    if (runCount < 2)
        return std::nullopt;
    shared->currentYear = currentYear;
    shared->prefix = prefix;
    shared->sliceBytes = sliceBytes;
    shared->firstCapacity = qsizetype(slices.size() / 600);
    shared->results.resize(runCount);
    shared->failed.assign(runCount, 0);
    const int helpers = int(std::min(size_t(threads), runCount)) - 1;
    for (int t = 0; t < helpers; ++t) {
        QThreadPool::globalInstance()->start([shared] { shared->work(); });
    }
    shared->work();
    {
        // Every run taken is being read by a running thread.
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->runDone.wait(lock, [&shared, runCount] { return shared->done == runCount; });
    }
    if (std::find(shared->failed.begin(), shared->failed.end(), 1) != shared->failed.end())
        return std::nullopt;
    QList<MovieItem> movies = std::move(shared->results[0]);
    qsizetype total = 0;
    for (const QList<MovieItem> &part : shared->results)
        total += part.size();
    movies.reserve(total);
    for (size_t r = 1; r < runCount; ++r) {
        QList<MovieItem> part = std::move(shared->results[r]);
        for (MovieItem &movie : part)
            movies.append(std::move(movie));
    }
    return movies;
}

} // namespace

std::optional<QList<MovieItem>> MovieModel::itemsFromListReply(const QByteArray &bytes, int currentYear,
                                                               const StreamUrlPrefix &prefix, size_t sliceBytes,
                                                               int threads)
{
    const std::string_view data(bytes.constData(), size_t(bytes.size()));
    const std::optional<JsonListSlices> slices = JsonListSlices::of(data);
    if (!slices)
        return std::nullopt;

    std::optional<QList<MovieItem>> movies;
    if (threads <= 0)
        threads = std::clamp(QThread::idealThreadCount(), 1, kMaxListThreads);
    if (threads > 1 && sliceBytes > 0 && data.size() / sliceBytes >= kMinSharedSlices)
        movies = sharedItemsOf(*slices, threads, currentYear, prefix, sliceBytes);
    if (!movies) {
        ListDecoder decoder(currentYear, prefix);
        movies.emplace();
        movies->reserve(qsizetype(data.size() / 600));
        QList<MovieItem> &list = *movies;
        if (!slices->readRun(slices->open(), data.size(), sliceBytes,
                             [&](const simdjson::dom::array &items) { decoder.append(items, list); }))
            return std::nullopt; // not a valid list, or an item larger than a slice: parsed whole
    }
    // A catalogue is kept for long: no room left over.
    if (movies->capacity() - movies->size() > movies->size() / 16)
        movies->squeeze();
    return movies;
}
