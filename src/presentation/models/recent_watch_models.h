/*
 * Two plain value records hold how far a film or an episode was played. Each declares a reader
 * from a JSON object, a writer through JsonWriter and a conversion to the matching catalogue item.
 */
#pragma once

#include "domain/entities/movie_item.h"
#include "domain/entities/series_item.h"
#include "platform/json/simdjson_fwd.h"

#include <QString>
#include <optional>

class JsonWriter;

// Stored watch progress; times in milliseconds. Field order is the stored member order.

struct RecentMovieWatch {
    qint64 movieId = 0;
    QString title;
    QString poster;
    QString streamUrl;
    QString description;
    QString durationLabel;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 updatedAtMs = 0;
    // An optional member keeps "no value" apart from an empty text, a difference the plain QString
    // members above can't express.
    std::optional<QString> rating;
    std::optional<QString> year;
    std::optional<QString> genre;

    [[nodiscard]] MovieItem toMovieItem() const;
    // None when a member holds a value of the wrong kind.
    [[nodiscard]] static std::optional<RecentMovieWatch> fromJson(const simdjson::dom::object &object);
    void toJson(JsonWriter &writer) const;
};

// One record stands for a series together with a single episode of it: the position and duration
// sit beside one season and episode number, not in a list.
struct RecentSeriesWatch {
    qint64 seriesId = 0;
    QString seriesTitle;
    QString seriesPoster;
    QString seriesPlot;
    QString episodeId; // stored as text
    QString episodeTitle;
    QString episodeStreamUrl;
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 updatedAtMs = 0;
    std::optional<QString> rating;
    std::optional<QString> year;
    std::optional<QString> genre;

    [[nodiscard]] SeriesItem toSeriesItem() const;
    [[nodiscard]] static std::optional<RecentSeriesWatch> fromJson(const simdjson::dom::object &object);
    void toJson(JsonWriter &writer) const;
};
