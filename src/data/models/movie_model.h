#pragma once

#include "core/utils/parsing_utils.h"
#include "domain/entities/auth_credentials.h"
#include "data/utils/stream_url_utils.h"
#include "domain/entities/movie_item.h"

#include <QList>

#include <QString>
#include <optional>

// One movie read from an item of the "get_vod_streams" list or from the "get_vod_info" reply.
// Each field is settled by fixed rules over three sources of the reply: the object itself
// ("top"), its "info" (or "movie_data") block and its "movie_data" block.
struct MovieModel {
    qint64 streamId = 0;
    QString title;
    QString poster;
    QString description;
    QString duration;
    QString containerExtension;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    QString rating;
    QString year;
    QString genre;
    QString cast;
    QString director;

    // `currentYear` is the local calendar's year: years after the next one are dropped.
    // Reading a list passes one year for all items.
    [[nodiscard]] static MovieModel fromJson(const JsonValue &json, int currentYear);
    [[nodiscard]] static MovieModel fromJson(const JsonValue &json);

    [[nodiscard]] MovieItem toEntity(const AuthCredentials &credentials) const;
    // With the account's movie URL prefix built once for a whole list; the rvalue form moves the
    // texts into the entity.
    [[nodiscard]] MovieItem toEntity(const StreamUrlPrefix &prefix) const &;
    [[nodiscard]] MovieItem toEntity(const StreamUrlPrefix &prefix) &&;

    // The entities of a list, in order. Reads nothing but the models: may run on any thread.
    [[nodiscard]] static QList<MovieItem> toEntities(QList<MovieModel> models, const AuthCredentials &credentials);
};
