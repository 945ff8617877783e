#pragma once

#include "domain/entities/compact_text.h"

#include <QString>
#include <optional>

// One movie (VOD title). Catalogue movies always carry texts in the last five fields; movies
// rebuilt from stored records carry what was stored, which may be none.
//
// Texts are compact UTF-8 (a QString on reading): a catalogue of 100,000 titles keeps one copy
// of each repeated text, and stream URLs and posters share their account's or folder's prefix.
struct MovieItem {
    qint64 id = 0;
    CompactText title;
    CompactText poster;
    CompactText description;
    CompactText duration;
    CompactText streamUrl;
    std::optional<qint64> categoryId;
    CompactOptionalText categoryName;
    CompactOptionalText rating;
    CompactOptionalText year;
    CompactOptionalText genre;
    CompactOptionalText cast;
    CompactOptionalText director;
};
