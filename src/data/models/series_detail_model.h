#pragma once

#include "core/utils/parsing_utils.h"
#include "domain/entities/auth_credentials.h"
#include "domain/entities/series_detail.h"

#include <QList>
#include <QString>

// One episode object, read with the number of the season it was listed under.
struct EpisodeModel {
    qint64 id = 0;
    QString title;
    int seasonNumber = 1;
    int episodeNumber = 0;
    QString containerExtension = QStringLiteral("mp4");
    QString directSource;
    QString image;
    QString plot;
    QString duration;

    [[nodiscard]] static EpisodeModel fromJson(const JsonValue &json, int seasonNumber);
    // The stream URL is the episode's direct source when it gives one, else built from the
    // credentials.
    [[nodiscard]] Episode toEntity(const AuthCredentials &credentials) const;
};

struct SeasonModel {
    int seasonNumber = 1; // for sorting only
    QString name;
    QList<EpisodeModel> episodes;

    [[nodiscard]] Season toEntity(const AuthCredentials &credentials) const;
};

// The "get_series_info" reply, read with the series id that was asked for.
struct SeriesDetailModel {
    qint64 seriesId = 0;
    QString name;
    QString cover;
    QString plot;
    QList<SeasonModel> seasons; // ascending season number
    QString rating;
    QString genre;
    QString releaseDate;
    QString cast;
    QString director;

    [[nodiscard]] static SeriesDetailModel fromJson(const JsonValue &json, qint64 seriesId);
    [[nodiscard]] SeriesDetail toEntity(const AuthCredentials &credentials) const;
};
