#pragma once

#include <QString>
#include <optional>

// One movie (VOD title). Catalogue movies always carry texts in the last five fields; movies
// rebuilt from stored records carry what was stored, which may be none.
struct MovieItem {
    qint64 id = 0;
    QString title;
    QString poster;
    QString description;
    QString duration;
    QString streamUrl;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> rating;
    std::optional<QString> year;
    std::optional<QString> genre;
    std::optional<QString> cast;
    std::optional<QString> director;
};
