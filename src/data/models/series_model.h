#pragma once

#include "core/utils/parsing_utils.h"
#include "domain/entities/series_item.h"

#include <QList>
#include <QString>
#include <optional>

// One item of the "get_series" list. Rating, year and genre are kept as the server wrote them.
struct SeriesModel {
    qint64 id = 0;
    QString title;
    QString poster;
    QString plot;
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
    QString rating;
    QString year;
    QString genre;

    [[nodiscard]] static SeriesModel fromJson(const JsonValue &json);
    [[nodiscard]] SeriesItem toEntity() const;
    // The entities of one list, in its order.
    [[nodiscard]] static QList<SeriesItem> toEntities(const QList<SeriesModel> &models);
};
