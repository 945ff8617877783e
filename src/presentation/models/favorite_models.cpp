/*
 * Converts favourites between library entities, stored records and JSON. Saving goes from an
 * entity through fromEntity(), which stamps the time, to toJson(); loading goes through
 * fromJson(), and movies and series continue to toEntity(). The member names in each toJson() and
 * fromJson() pair must stay equal, as nothing else ties them together. Records are filled by
 * position, so a change to a struct's fields must be carried into these functions too.
 */
#include "presentation/models/favorite_models.h"

#include "platform/json/json_writer.h"
#include "presentation/models/stored_record_json.h"

using namespace StoredRecordJson;

FavoriteMovie FavoriteMovie::fromEntity(const MovieItem &movie, qint64 nowMs)
{
    // The values follow the declared field order. Most neighbours are texts, so two swapped ones
    // would still compile and end up in the wrong fields.
    return FavoriteMovie{movie.id,     movie.title, movie.poster, movie.description, movie.duration, movie.streamUrl,
                         movie.rating, movie.year,  movie.genre,  movie.cast,        movie.director, nowMs};
}

// Copies back what the favourite kept. The category id and name are not stored, so they stay as a
// new MovieItem has them, and the update time is dropped.
MovieItem FavoriteMovie::toEntity() const
{
    MovieItem movie;
    movie.id = id;
    movie.title = title;
    movie.poster = poster;
    movie.description = description;
    movie.duration = duration;
    movie.streamUrl = streamUrl;
    movie.rating = rating;
    movie.year = year;
    movie.genre = genre;
    movie.cast = cast;
    movie.director = director;
    return movie;
}

// Reads every required member first and then decides once, so a record is either built whole or
// refused; no half-filled favourite is returned.
std::optional<FavoriteMovie> FavoriteMovie::fromJson(const simdjson::dom::object &o)
{
    const auto id = readInteger(o, "id");
    const auto title = readText(o, "title");
    const auto poster = readText(o, "poster");
    const auto description = readText(o, "description");
    const auto duration = readText(o, "duration");
    const auto streamUrl = readText(o, "streamUrl");
    const auto updatedAtMs = readInteger(o, "updatedAtMs");
    // Tests whether each value was read, not what it is: an id of 0 is not refused here. The
    // optional texts are left out of the test, so a movie without a rating or cast can still load.
    if (!id || !title || !poster || !description || !duration || !streamUrl || !updatedAtMs)
        return std::nullopt;
    return FavoriteMovie{*id,
                         *title,
                         *poster,
                         *description,
                         *duration,
                         *streamUrl,
                         readOptionalText(o, "rating"),
                         readOptionalText(o, "year"),
                         readOptionalText(o, "genre"),
                         readOptionalText(o, "cast"),
                         readOptionalText(o, "director"),
                         *updatedAtMs};
}

// Writes one complete object, so the caller can place it as an element of a larger document. The
// optional texts go through writeOptionalText(), the counterpart of readOptionalText() in
// fromJson().
void FavoriteMovie::toJson(JsonWriter &w) const
{
    w.beginObject();
    w.member(u"id", id).member(u"title", title).member(u"poster", poster);
    w.member(u"description", description).member(u"duration", duration).member(u"streamUrl", streamUrl);
    writeOptionalText(w, u"rating", rating);
    writeOptionalText(w, u"year", year);
    writeOptionalText(w, u"genre", genre);
    writeOptionalText(w, u"cast", cast);
    writeOptionalText(w, u"director", director);
    w.member(u"updatedAtMs", updatedAtMs);
    w.endObject();
}

// Keeps the plot and leaves out the category, which a favourite has no field for.
FavoriteSeries FavoriteSeries::fromEntity(const SeriesItem &series, qint64 nowMs)
{
    return FavoriteSeries{series.id,     series.title, series.poster, series.plot,
                          series.rating, series.year,  series.genre,  nowMs};
}

// The result carries no category and no update time, so turning it into a favourite again stamps a
// new time unless the caller passes the old one.
SeriesItem FavoriteSeries::toEntity() const
{
    SeriesItem series;
    series.id = id;
    series.title = title;
    series.poster = poster;
    series.plot = plot;
    series.rating = rating;
    series.year = year;
    series.genre = genre;
    return series;
}

std::optional<FavoriteSeries> FavoriteSeries::fromJson(const simdjson::dom::object &o)
{
    const auto id = readInteger(o, "id");
    const auto title = readText(o, "title");
    const auto poster = readText(o, "poster");
    const auto plot = readText(o, "plot");
    const auto updatedAtMs = readInteger(o, "updatedAtMs");
    // One unreadable required member refuses the whole series; rating, year and genre can't cause
    // that here.
    if (!id || !title || !poster || !plot || !updatedAtMs)
        return std::nullopt;
    return FavoriteSeries{*id,
                          *title,
                          *poster,
                          *plot,
                          readOptionalText(o, "rating"),
                          readOptionalText(o, "year"),
                          readOptionalText(o, "genre"),
                          *updatedAtMs};
}

// The update time closes the object, after the optional texts, as in the struct.
void FavoriteSeries::toJson(JsonWriter &w) const
{
    w.beginObject();
    w.member(u"id", id).member(u"title", title).member(u"poster", poster).member(u"plot", plot);
    writeOptionalText(w, u"rating", rating);
    writeOptionalText(w, u"year", year);
    writeOptionalText(w, u"genre", genre);
    w.member(u"updatedAtMs", updatedAtMs);
    w.endObject();
}

FavoriteLiveChannel FavoriteLiveChannel::fromEntity(const LegacyLiveChannel &channel, qint64 nowMs)
{
    // The guide channel id is passed on as it is and may be absent; the other channel values are
    // required when the record is read back.
    return FavoriteLiveChannel{channel.id, channel.name, channel.logo, channel.streamUrl, channel.epgChannelId, nowMs};
}

std::optional<FavoriteLiveChannel> FavoriteLiveChannel::fromJson(const simdjson::dom::object &o)
{
    const auto id = readInteger(o, "id");
    const auto name = readText(o, "name");
    const auto logo = readText(o, "logo");
    const auto streamUrl = readText(o, "streamUrl");
    const auto updatedAtMs = readInteger(o, "updatedAtMs");
    // The stream address is required here because the record itself is used for playback data,
    // with no entity to fill it in later.
    if (!id || !name || !logo || !streamUrl || !updatedAtMs)
        return std::nullopt;
    // Only the guide channel id is read leniently, so a channel without one still loads.
    return FavoriteLiveChannel{*id, *name, *logo, *streamUrl, readOptionalText(o, "epgChannelId"), *updatedAtMs};
}

void FavoriteLiveChannel::toJson(JsonWriter &w) const
{
    w.beginObject();
    w.member(u"id", id).member(u"name", name).member(u"logo", logo).member(u"streamUrl", streamUrl);
    writeOptionalText(w, u"epgChannelId", epgChannelId);
    w.member(u"updatedAtMs", updatedAtMs);
    w.endObject();
}
