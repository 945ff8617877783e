#pragma once

#include <QList>
#include <QString>
#include <optional>

// One playable episode.
struct Episode {
    qint64 id = 0;
    QString title;
    int seasonNumber = 1;
    int episodeNumber = 0;
    QString streamUrl;
    QString image;
    QString plot;
    QString duration;
};

// A season exists only when the server listed episodes for it.
struct Season {
    QString name;
    QList<Episode> episodes;
};

// The details of one series; seasons in ascending season number.
struct SeriesDetail {
    qint64 seriesId = 0;
    QString name;
    QString cover;
    QString plot;
    QList<Season> seasons;
    std::optional<QString> rating;
    std::optional<QString> genre;
    std::optional<QString> releaseDate;
    std::optional<QString> cast;
    std::optional<QString> director;
};
