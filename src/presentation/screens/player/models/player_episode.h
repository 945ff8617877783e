#pragma once

#include <QString>

// One episode as the series player receives it.
struct PlayerEpisode {
    // The catalogue's episode id as decimal text.
    QString id;
    QString title;
    // The playable URL.
    QString streamUrl;
    int seasonNumber = 0;
    int episodeNumber = 0;
    QString plot;
    // A still image URL; empty when there is none.
    QString image;

    // "S01E02 - Pilot": numbers padded to at least two digits.
    [[nodiscard]] QString displayLabel() const;
};
