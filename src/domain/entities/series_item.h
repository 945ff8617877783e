#pragma once

#include "domain/entities/compact_text.h"

#include <QString>
#include <optional>

// One series of a series list. Texts are compact UTF-8 (a QString on reading): a list keeps
// one copy of each repeated text, and posters share their folder's prefix.
struct SeriesItem {
    qint64 id = 0;
    CompactText title;
    CompactText poster;
    CompactText plot;
    std::optional<qint64> categoryId;
    CompactOptionalText categoryName;
    CompactOptionalText rating;
    CompactOptionalText year;
    CompactOptionalText genre;
};
