#pragma once

#include "core/utils/parsing_utils.h"
#include "domain/entities/media_category.h"

#include <QString>

// One item of a "get_vod_categories" or "get_series_categories" list.
struct CategoryModel {
    qint64 id = 0;
    QString name;

    [[nodiscard]] static CategoryModel fromJson(const JsonValue &json);
    [[nodiscard]] MediaCategory toEntity() const { return MediaCategory{id, name}; }
};
