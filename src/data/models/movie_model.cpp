#include "data/models/movie_model.h"

#include "core/utils/text_utils.h"
#include "data/models/movie_metadata.h"
#include "data/utils/stream_url_utils.h"

#include <QDate>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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
            if (kKeyNames[key] == k)
                return key;
        }
    }
};

constexpr KeyTable kKeys;

// The wanted members of one object. A JSON null reads as none; the first of duplicate keys
// wins, as a key look-up would have it.
struct Source {
    std::array<JsonValue, kKeyCount> values{};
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
            values[size_t(key)] = field.value;
        }
    }

    [[nodiscard]] const JsonValue *get(Key key) const
    {
        if (!(seen & (std::uint64_t(1) << key)) || values[key].is_null())
            return nullptr;
        return &values[key];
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

// parseString, with texts converted straight from the parsed bytes.
QString stringOf(const JsonValue *value, const QString &fallback)
{
    if (!value)
        return fallback;
    if (value->is_string()) {
        const std::string_view text = value->get_string().value_unsafe();
        return text == "null" ? fallback : toQString(text);
    }
    return parseString(*value, fallback);
}

// Ten-point value of one rating candidate.
std::optional<double> tenPointOf(const JsonValue *value)
{
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case element_type::INT64: return tenPointFromNumber(double(value->get_int64().value_unsafe()));
    case element_type::UINT64: return tenPointFromNumber(double(value->get_uint64().value_unsafe()));
    case element_type::DOUBLE: return tenPointFromNumber(value->get_double().value_unsafe());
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

const QString kUntitledMovie = QStringLiteral("Untitled Movie");
const QString kUnknownDuration = QStringLiteral("Unknown duration");
const QString kDefaultExtension = QStringLiteral("mp4");
const QString kNoDescription = QStringLiteral("No description available.");

} // namespace

MovieModel MovieModel::fromJson(const JsonValue &json) { return fromJson(json, QDate::currentDate().year()); }

MovieModel MovieModel::fromJson(const JsonValue &json, int currentYear)
{
    Source top;
    top.read(json);
    Source movieData;
    if (top.isObject(kMovieData))
        movieData.read(*top.get(kMovieData));
    Source rawInfo; // "info" itself, read only when it is an object
    const bool hasInfoObject = top.isObject(kInfo);
    if (hasInfoObject)
        rawInfo.read(*top.get(kInfo));
    static const Source empty;
    // "info" when it is not none (even when it is not an object), else "movie_data".
    const Source &info =
        top.get(kInfo) ? (hasInfoObject ? rawInfo : empty) : (top.isObject(kMovieData) ? movieData : empty);
    const Source &md = movieData;

    MovieModel m;
    {
        const JsonValue *id = firstOf({top.get(kStreamId), md.get(kStreamId), info.get(kStreamId)});
        m.streamId = id ? parseInt(*id, 0) : 0;
    }

    const JsonValue *titleValue = firstOf({top.get(kName), info.get(kName), info.get(kTitle), top.get(kTitle)});
    m.title = stringOf(titleValue, kUntitledMovie);
    m.poster = stringOf(firstOf({top.get(kStreamIcon), info.get(kMovieImage), info.get(kCover), top.get(kMovieImage)}),
                        QString());
    m.duration = stringOf(firstOf({top.get(kDuration), info.get(kDuration)}), kUnknownDuration);
    m.containerExtension =
        stringOf(firstOf({top.get(kContainerExtension), info.get(kContainerExtension), md.get(kContainerExtension)}),
                 kDefaultExtension);
    {
        const JsonValue *id = firstOf({top.get(kCategoryId), info.get(kCategoryId), md.get(kCategoryId)});
        const qint64 categoryId = id ? parseInt(*id, 0) : 0;
        if (categoryId >= 1)
            m.categoryId = categoryId;
    }
    m.cast = stringOf(firstOf({info.get(kCast), info.get(kActors), top.get(kCast), top.get(kActors)}), QString());
    m.director = stringOf(firstOf({info.get(kDirector), top.get(kDirector), md.get(kDirector)}), QString());

    const std::array<const JsonValue *, 6> categoryCandidates = {
        top.get(kCategoryName), info.get(kCategoryName), md.get(kCategoryName),
        top.get(kCategory),     info.get(kCategory),     md.get(kCategory),
    };
    for (const JsonValue *candidate : categoryCandidates) {
        std::string storage;
        const std::string_view name = trimmed(textOf(candidate, storage));
        if (isUsableCategoryName(name)) {
            m.categoryName = toQString(name);
            break;
        }
    }

    {
        const Source &mdObject = movieData;
        const std::array<const JsonValue *, 7> candidates = {
            top.get(kPlot),     top.get(kDescription),     mdObject.get(kPlot),     mdObject.get(kDescription),
            rawInfo.get(kPlot), rawInfo.get(kDescription), rawInfo.get(kMoviePlot),
        };
        m.description = kNoDescription;
        for (const JsonValue *candidate : candidates) {
            std::string storage;
            const std::string_view text = trimmed(textOf(candidate, storage));
            if (!text.empty() && !equalsIgnoringCase(text, "null")) {
                m.description = toQString(text);
                break;
            }
        }
    }

    {
        const int maxYear = currentYear + 1;
        YearSet years;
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
            std::string storage;
            years.collect(textOf(candidate, storage), maxYear);
        }
        if (titleValue && titleValue->is_string() && m.title != kUntitledMovie) {
            years.collect(titleValue->get_string().value_unsafe(), maxYear);
        } else {
            const QByteArray utf8 = m.title.toUtf8();
            years.collect(std::string_view(utf8.constData(), size_t(utf8.size())), maxYear);
        }
        m.year = years.joined();
    }

    {
        const std::array<const JsonValue *, 15> candidates = {
            info.get(kRating),      top.get(kRating),      md.get(kRating),       info.get(kRating5Based),
            top.get(kRating5Based), md.get(kRating5Based), info.get(kImdbRating), top.get(kImdbRating),
            md.get(kImdbRating),    info.get(kTmdbRating), top.get(kTmdbRating),  md.get(kTmdbRating),
            info.get(kVoteAverage), top.get(kVoteAverage), md.get(kVoteAverage),
        };
        bool found = false;
        for (const JsonValue *candidate : candidates) {
            const std::optional<double> value = tenPointOf(candidate);
            if (value && *value > 0 && std::isfinite(*value)) {
                m.rating = formatTenPoint(*value);
                found = true;
                break;
            }
        }
        if (!found) {
            for (const JsonValue *candidate : candidates) {
                std::string storage;
                const std::string_view text = trimmed(textOf(candidate, storage));
                if (!text.empty() && text != "0" && text != "0.0" && !equalsIgnoringCase(text, "null")) {
                    m.rating = toQString(text);
                    break;
                }
            }
        }
    }

    {
        std::optional<std::string> genre;
        for (Key key : {kGenre, kGenres, kMovieGenres, kGenreName, kGenreStr, kGenresStr}) {
            genre = usableGenreOf(info.get(key));
            if (genre)
                break;
        }
        if (!genre) {
            CategoryHints hints;
            for (const JsonValue *candidate : categoryCandidates) {
                std::string storage;
                const std::string_view text = trimmed(textOf(candidate, storage));
                if (!text.empty())
                    hints.add(text);
            }
            for (Key key : {kGenre, kGenres, kMovieGenres, kGenreName, kGenreStr, kGenresStr}) {
                for (const Source *source : std::array<const Source *, 2>{&md, &top}) {
                    std::optional<std::string> candidate = usableGenreOf(source->get(key));
                    if (candidate && !hints.looksLikeCategory(*candidate)) {
                        genre = std::move(candidate);
                        break;
                    }
                }
                if (genre)
                    break;
            }
        }
        if (genre)
            m.genre = toQString(*genre);
    }
    return m;
}

MovieItem MovieModel::toEntity(const AuthCredentials &credentials) const
{
    return toEntity(StreamUrlPrefix::movie(credentials));
}

MovieItem MovieModel::toEntity(const StreamUrlPrefix &prefix) const &
{
    MovieModel copy = *this;
    return std::move(copy).toEntity(prefix);
}

MovieItem MovieModel::toEntity(const StreamUrlPrefix &prefix) &&
{
    MovieItem item;
    item.id = streamId;
    item.streamUrl = prefix.url(streamId, containerExtension);
    item.title = std::move(title);
    item.poster = std::move(poster);
    item.description = std::move(description);
    item.duration = std::move(duration);
    item.categoryId = categoryId;
    item.categoryName = std::move(categoryName);
    item.rating = std::move(rating);
    item.year = std::move(year);
    item.genre = std::move(genre);
    item.cast = std::move(cast);
    item.director = std::move(director);
    return item;
}

QList<MovieItem> MovieModel::toEntities(QList<MovieModel> models, const AuthCredentials &credentials)
{
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(credentials);
    QList<MovieItem> movies;
    movies.reserve(models.size());
    // Sole owner after the move in: the models are emptied in place, never copied.
    for (MovieModel &model : models)
        movies.append(std::move(model).toEntity(prefix));
    return movies;
}
