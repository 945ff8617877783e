#pragma once

#include <QString>
#include <optional>

// One series of a series list.
struct SeriesItem {
    qint64 id = 0;
    QString title;
    QString poster;
    QString plot;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> rating;
    std::optional<QString> year;
    std::optional<QString> genre;
};
