/*
 * Declares the stored forms of favourite movies, series and live channels. Each is a plain
 * aggregate that owns its values, built either from a library entity or from parsed JSON, and
 * written out by its own toJson(). They must stay aggregates: the functions that build them list
 * the values by position, which a user-declared constructor would break.
 */
#pragma once

#include "domain/entities/live_channel.h"
#include "domain/entities/movie_item.h"
#include "domain/entities/series_item.h"
#include "platform/json/simdjson_fwd.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Named only by reference here, so a forward declaration is enough and users of the records don't
// pull in the writer.
class JsonWriter;

// Stored favourites. Field order is the stored member order; do not reorder.

struct FavoriteMovie {
    qint64 id = 0;
    QString title;
    QString poster;
    QString description;
    QString duration;
    QString streamUrl;
    // From here to the director the texts may be absent, which is kept apart from an empty text.
    std::optional<QString> rating;
    std::optional<QString> year;
    std::optional<QString> genre;
    std::optional<QString> cast;
    std::optional<QString> director;
    // Milliseconds since the Unix epoch when the default clock is used.
    qint64 updatedAtMs = 0;

    // The default time is taken anew at each call; pass a fixed value to get a repeatable record
    // or to keep an earlier time.
    [[nodiscard]] static FavoriteMovie fromEntity(const MovieItem &movie,
                                                  qint64 nowMs = QDateTime::currentMSecsSinceEpoch());
    [[nodiscard]] MovieItem toEntity() const;
    // None when a member holds a value of the wrong kind.
    [[nodiscard]] static std::optional<FavoriteMovie> fromJson(const simdjson::dom::object &object);
    void toJson(JsonWriter &writer) const;
};

struct FavoriteSeries {
    qint64 id = 0;
    QString title;
    QString poster;
    QString plot;
    std::optional<QString> rating;
    std::optional<QString> year;
    std::optional<QString> genre;
    qint64 updatedAtMs = 0;

    [[nodiscard]] static FavoriteSeries fromEntity(const SeriesItem &series,
                                                   qint64 nowMs = QDateTime::currentMSecsSinceEpoch());
    [[nodiscard]] SeriesItem toEntity() const;
    // None when a required member can't be read.
    [[nodiscard]] static std::optional<FavoriteSeries> fromJson(const simdjson::dom::object &object);
    void toJson(JsonWriter &writer) const;
};

// Used as the record itself: there is no conversion back to an entity.
struct FavoriteLiveChannel {
    qint64 id = 0;
    QString name;
    QString logo;
    QString streamUrl;
    // Optional, because a channel can come without a guide id.
    std::optional<QString> epgChannelId;
    qint64 updatedAtMs = 0;

    [[nodiscard]] static FavoriteLiveChannel fromEntity(const LegacyLiveChannel &channel,
                                                        qint64 nowMs = QDateTime::currentMSecsSinceEpoch());
    [[nodiscard]] static std::optional<FavoriteLiveChannel> fromJson(const simdjson::dom::object &object);
    void toJson(JsonWriter &writer) const;
};
