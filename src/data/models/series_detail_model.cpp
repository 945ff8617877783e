/*
 * Reads a series reply into plain models and turns those into domain entities.
 * SeriesDetailModel::fromJson gathers season names first, then walks the episode lists, handing
 * each object to EpisodeModel::fromJson, and finally lays the info block over defaults set at the
 * start. Missing or mistyped pieces become defaults or are skipped, not reported. The toEntity
 * methods run afterwards, from detail to season to episode, passing down the credentials that
 * stream URLs need.
 */
#include "data/models/series_detail_model.h"

#include "data/utils/stream_url_utils.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

using simdjson::dom::object;

// The value of `key` when it is not none (missing or JSON null).
bool present(const object &obj, std::string_view key, JsonValue &value)
{
    return obj.at_key(key).get(value) == simdjson::SUCCESS && !value.is_null();
}

// `first`, else `second` when `first` is none.
JsonLookup either(const object &obj, std::string_view first, std::string_view second)
{
    // An empty string counts as present, so it wins over `second`. With both missing, the returned
    // lookup carries the error and the caller's fallback applies.
    JsonValue value;
    if (present(obj, first, value))
        return JsonLookup(JsonValue(value));
    return obj[second];
}

// A season number that fits an int, 0 when unreadable.
int seasonNumberOf(qint64 number) { return (number < 1 || number > std::numeric_limits<int>::max()) ? 0 : int(number); }

QString defaultSeasonName(int number) { return QStringLiteral("Season %1").arg(number); }

} // namespace

// A value that is not an object yields a default episode with only the season number set, so
// callers wanting real episodes must filter first.
EpisodeModel EpisodeModel::fromJson(const JsonValue &json, int seasonNumber)
{
    EpisodeModel model;
    model.seasonNumber = seasonNumber;
    object obj;
    if (json.get_object().get(obj) != simdjson::SUCCESS)
        return model;

    model.id = parseInt(obj["id"], 0);
    {
        JsonValue number;
        JsonValue id;
        // The fallback title uses the text of episode_num, else of id; with neither it reads
        // "Episode null".
        QString numberText = QStringLiteral("null");
        if (present(obj, "episode_num", number))
            numberText = jsonTextForm(number);
        else if (present(obj, "id", id))
            numberText = jsonTextForm(id);
        model.title = parseString(obj["title"], QStringLiteral("Episode ") + numberText);
    }
    // Read as 64 bits and range-checked before narrowing, which would otherwise give an unrelated
    // number: 3000000000 exceeds the int maximum of 2147483647 and becomes 0.
    const qint64 episodeNumber = parseInt(obj["episode_num"], 0);
    model.episodeNumber =
        (episodeNumber < std::numeric_limits<int>::min() || episodeNumber > std::numeric_limits<int>::max())
            ? 0
            : int(episodeNumber);
    model.containerExtension = parseString(obj["container_extension"], QStringLiteral("mp4"));
    model.directSource = parseString(obj["direct_source"], QString());
    model.image = parseString(either(obj, "movie_image", "still_path"), QString());

    object info;
    JsonValue infoValue;
    const bool hasInfo = present(obj, "info", infoValue) && infoValue.get_object().get(info) == simdjson::SUCCESS;
    JsonValue value;
    // Presence decides, not content: a top-level plot of "" stays empty even if the info block has
    // one. Duration follows the same rule.
    if (present(obj, "plot", value))
        model.plot = parseString(value, QString());
    else if (hasInfo)
        model.plot = parseString(info["plot"], QString());
    if (present(obj, "duration", value))
        model.duration = parseString(value, QString());
    else if (hasInfo)
        model.duration = parseString(info["duration"], QString());
    return model;
}

Episode EpisodeModel::toEntity(const AuthCredentials &credentials) const
{
    Episode episode;
    episode.id = id;
    episode.title = title;
    episode.seasonNumber = seasonNumber;
    episode.episodeNumber = episodeNumber;
    episode.streamUrl = resolveDirectSourceUrl(credentials, directSource);
    if (episode.streamUrl.isEmpty())
        episode.streamUrl = buildSeriesEpisodeUrl(credentials, id, containerExtension);
    episode.image = image;
    episode.plot = plot;
    episode.duration = duration;
    return episode;
}

// The season number is not carried over, so the order of the list is what tells seasons apart
// beyond their names.
Season SeasonModel::toEntity(const AuthCredentials &credentials) const
{
    Season season;
    season.name = name;
    season.episodes.reserve(episodes.size());
    for (const EpisodeModel &episode : episodes)
        season.episodes.append(episode.toEntity(credentials));
    return season;
}

// Defaults go in before the reply is examined, so even a reply that is not an object gives a
// usable model: for id 42, the name "Series #42".
SeriesDetailModel SeriesDetailModel::fromJson(const JsonValue &json, qint64 seriesId)
{
    SeriesDetailModel model;
    model.seriesId = seriesId;
    model.name = QStringLiteral("Series #") + QString::number(seriesId);
    model.plot = QStringLiteral("No description available.");
    object reply;
    if (json.get_object().get(reply) != simdjson::SUCCESS)
        return model;

    // "info" when it is not none, else "movie_data"; only an object counts.
    object info;
    bool hasInfo = false;
    {
        JsonValue block;
        // An "info" holding a list is still the block picked here; it then fails the object test
        // and "movie_data" is not tried.
        if (present(reply, "info", block) || present(reply, "movie_data", block))
            hasInfo = block.get_object().get(info) == simdjson::SUCCESS;
    }

    // Must be filled before the episodes are walked, which look names up here. Of two entries with
    // the same number, the later replaces the earlier.
    QHash<int, QString> seasonNames;
    simdjson::dom::array seasonList;
    if (reply["seasons"].get_array().get(seasonList) == simdjson::SUCCESS) {
        for (const JsonValue item : seasonList) {
            object season;
            if (item.get_object().get(season) != simdjson::SUCCESS)
                continue;
            const int number = seasonNumberOf(parseInt(season["season_number"], 0));
            if (number < 1)
                continue;
            seasonNames.insert(number, parseString(season["name"], defaultSeasonName(number)));
        }
    }

    object episodes;
    if (reply["episodes"].get_object().get(episodes) == simdjson::SUCCESS) {
        for (const auto member : episodes) {
            // The key is a view without a promised terminator, hence the explicit length. A key
            // that is no decimal number becomes 0 and its member is skipped.
            const int number = seasonNumberOf(
                parseDecimalInteger(QString::fromUtf8(member.key.data(), qsizetype(member.key.size()))).value_or(0));
            simdjson::dom::array list;
            if (number < 1 || member.value.get_array().get(list) != simdjson::SUCCESS)
                continue;
            SeasonModel season;
            season.seasonNumber = number;
            season.name = seasonNames.value(number, defaultSeasonName(number));
            // Without the object test, a stray null would become a blank episode with id 0 and
            // keep an otherwise empty season in the list.
            for (const JsonValue item : list) {
                if (item.is_object())
                    season.episodes.append(EpisodeModel::fromJson(item, number));
            }
            // A season exists only when the server listed episodes for it.
            if (!season.episodes.isEmpty())
                model.seasons.append(std::move(season));
        }
    }
    // Members arrive in the reply's order, where "10" may precede "2". Seasons with equal numbers
    // are not merged; the stable sort keeps them in reply order.
    std::stable_sort(model.seasons.begin(), model.seasons.end(),
                     [](const SeasonModel &a, const SeasonModel &b) { return a.seasonNumber < b.seasonNumber; });

    if (hasInfo) {
        // Name and plot pass their current value as the fallback, so the defaults set above
        // survive a block that lacks them.
        model.name = parseString(info["name"], model.name);
        model.cover = parseString(either(info, "cover", "stream_icon"), QString());
        model.plot = parseString(info["plot"], model.plot);
        model.rating = parseString(info["rating"], QString());
        model.genre = parseString(info["genre"], QString());
        model.releaseDate = parseString(either(info, "releaseDate", "year"), QString());
        model.cast = parseString(either(info, "cast", "actors"), QString());
        model.director = parseString(info["director"], QString());
    }
    return model;
}

SeriesDetail SeriesDetailModel::toEntity(const AuthCredentials &credentials) const
{
    SeriesDetail detail;
    detail.seriesId = seriesId;
    detail.name = name;
    detail.cover = cover;
    detail.plot = plot;
    detail.seasons.reserve(seasons.size());
    for (const SeasonModel &season : seasons)
        detail.seasons.append(season.toEntity(credentials));
    detail.rating = rating;
    detail.genre = genre;
    detail.releaseDate = releaseDate;
    detail.cast = cast;
    detail.director = director;
    return detail;
}
