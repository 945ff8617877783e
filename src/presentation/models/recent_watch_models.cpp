/*
 * Stores where the viewer stopped in a movie or an episode, and rebuilds the library item from
 * that record. toJson() and fromJson() form a pair with matching member names, while toMovieItem()
 * and toSeriesItem() give only the title's own details, without the progress. Required members are
 * checked together before a record is built, and the optional texts are filled in afterwards.
 * Values are passed by position, so the order in each return must follow the struct's fields.
 */
#include "presentation/models/recent_watch_models.h"

#include "platform/json/json_writer.h"
#include "presentation/models/stored_record_json.h"

using namespace StoredRecordJson;

// The position, total length and update time stay behind in the record, so a caller that wants to
// resume must read them from there. Category, cast and director are not stored and keep the
// defaults of a new MovieItem.
MovieItem RecentMovieWatch::toMovieItem() const
{
    MovieItem movie;
    movie.id = movieId;
    movie.title = title;
    movie.poster = poster;
    movie.description = description;
    // The item's duration is the display text, so it comes from the label and not from durationMs.
    movie.duration = durationLabel;
    movie.streamUrl = streamUrl;
    movie.rating = rating;
    movie.year = year;
    movie.genre = genre;
    return movie;
}

// Needs the nine members tested below to be readable; otherwise there is no record at all.
std::optional<RecentMovieWatch> RecentMovieWatch::fromJson(const simdjson::dom::object &o)
{
    const auto movieId = readInteger(o, "movieId");
    const auto title = readText(o, "title");
    const auto poster = readText(o, "poster");
    const auto streamUrl = readText(o, "streamUrl");
    const auto description = readText(o, "description");
    const auto durationLabel = readText(o, "durationLabel");
    const auto positionMs = readInteger(o, "positionMs");
    const auto durationMs = readInteger(o, "durationMs");
    const auto updatedAtMs = readInteger(o, "updatedAtMs");
    // Only presence is tested. A position of 0, or one beyond the duration, is not refused here,
    // so code that computes progress must handle such values.
    if (!movieId || !title || !poster || !streamUrl || !description || !durationLabel || !positionMs || !durationMs
        || !updatedAtMs)
        return std::nullopt;
    // The optional texts come last here, after the update time, unlike in FavoriteMovie, where the
    // time is last. The three times stand next to each other as integers, so a swap would compile
    // unnoticed.
    return RecentMovieWatch{*movieId,
                            *title,
                            *poster,
                            *streamUrl,
                            *description,
                            *durationLabel,
                            *positionMs,
                            *durationMs,
                            *updatedAtMs,
                            readOptionalText(o, "rating"),
                            readOptionalText(o, "year"),
                            readOptionalText(o, "genre")};
}

// Follows the same order as the values in fromJson(). A member renamed here must be renamed there
// too, or saved records would no longer be read back.
void RecentMovieWatch::toJson(JsonWriter &w) const
{
    w.beginObject();
    w.member(u"movieId", movieId).member(u"title", title).member(u"poster", poster);
    w.member(u"streamUrl", streamUrl).member(u"description", description);
    w.member(u"durationLabel", durationLabel).member(u"positionMs", positionMs);
    w.member(u"durationMs", durationMs).member(u"updatedAtMs", updatedAtMs);
    writeOptionalText(w, u"rating", rating);
    writeOptionalText(w, u"year", year);
    writeOptionalText(w, u"genre", genre);
    w.endObject();
}

// Gives the series, not the episode: the episode's id, title, stream address and numbers are
// dropped, as is the progress. The category is not stored and keeps its default.
SeriesItem RecentSeriesWatch::toSeriesItem() const
{
    SeriesItem series;
    series.id = seriesId;
    series.title = seriesTitle;
    series.poster = seriesPoster;
    series.plot = seriesPlot;
    series.rating = rating;
    series.year = year;
    series.genre = genre;
    return series;
}

// The record joins two things, the series for display and the episode for playback, and both
// halves must be readable.
std::optional<RecentSeriesWatch> RecentSeriesWatch::fromJson(const simdjson::dom::object &o)
{
    const auto seriesId = readInteger(o, "seriesId");
    const auto seriesTitle = readText(o, "seriesTitle");
    const auto seriesPoster = readText(o, "seriesPoster");
    const auto seriesPlot = readText(o, "seriesPlot");
    // Read as text, while the series id is an integer, so the two can't be exchanged or compared
    // directly.
    const auto episodeId = readText(o, "episodeId");
    const auto episodeTitle = readText(o, "episodeTitle");
    const auto episodeStreamUrl = readText(o, "episodeStreamUrl");
    const auto seasonNumber = readInteger(o, "seasonNumber");
    const auto episodeNumber = readInteger(o, "episodeNumber");
    const auto positionMs = readInteger(o, "positionMs");
    const auto durationMs = readInteger(o, "durationMs");
    const auto updatedAtMs = readInteger(o, "updatedAtMs");
    // Twelve members are required. If only the season number is unreadable, the whole entry is
    // refused even though the episode could be identified by its id.
    if (!seriesId || !seriesTitle || !seriesPoster || !seriesPlot || !episodeId || !episodeTitle || !episodeStreamUrl
        || !seasonNumber || !episodeNumber || !positionMs || !durationMs || !updatedAtMs)
        return std::nullopt;
    // Season, episode, position, duration and update time are five integers in a row. The compiler
    // can't catch a wrong order: season 2, episode 5 would simply become season 5, episode 2.
    return RecentSeriesWatch{*seriesId,
                             *seriesTitle,
                             *seriesPoster,
                             *seriesPlot,
                             *episodeId,
                             *episodeTitle,
                             *episodeStreamUrl,
                             *seasonNumber,
                             *episodeNumber,
                             *positionMs,
                             *durationMs,
                             *updatedAtMs,
                             readOptionalText(o, "rating"),
                             readOptionalText(o, "year"),
                             readOptionalText(o, "genre")};
}

// Writes series and episode members side by side in one flat object, which is why their names
// carry a "series" or "episode" prefix.
void RecentSeriesWatch::toJson(JsonWriter &w) const
{
    w.beginObject();
    w.member(u"seriesId", seriesId).member(u"seriesTitle", seriesTitle);
    w.member(u"seriesPoster", seriesPoster).member(u"seriesPlot", seriesPlot);
    w.member(u"episodeId", episodeId).member(u"episodeTitle", episodeTitle);
    w.member(u"episodeStreamUrl", episodeStreamUrl).member(u"seasonNumber", seasonNumber);
    w.member(u"episodeNumber", episodeNumber).member(u"positionMs", positionMs);
    w.member(u"durationMs", durationMs).member(u"updatedAtMs", updatedAtMs);
    // The optional texts close the object and describe the series, as toSeriesItem() passes them
    // on to it.
    writeOptionalText(w, u"rating", rating);
    writeOptionalText(w, u"year", year);
    writeOptionalText(w, u"genre", genre);
    w.endObject();
}
