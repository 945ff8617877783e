#pragma once

// Rules of the views shared by the movie and series detail pages: cast names, avatar initials
// and colours, the movie genre text, episode labels and the player arguments built from a
// catalogue episode.

#include "domain/entities/series_detail.h"
#include "presentation/screens/player/models/player_episode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DetailWidgetRules {

// The cast text split at ",", "/", ";" or "|" with blanks around; empty parts dropped.
[[nodiscard]] QStringList castNames(const QString &cast);
// "?" for a blank name, the first two letters of a single word, else first and last initials.
[[nodiscard]] QString initials(const QString &name);
// One of the six avatar colours, stable for a name.
[[nodiscard]] int paletteIndex(const QString &name);
// The movie page's genre badge: sorted genre tokens joined by ", ", else the trimmed text.
[[nodiscard]] std::optional<QString> movieGenreText(const std::optional<QString> &genre);
// "1 Season", "0 Seasons", "2 Seasons": the count and the word for it. The word for one takes the
// case of the plural's first letter ("Episode" beside "episodes" reads "1 episode").
[[nodiscard]] QString countText(qsizetype count, const QString &one, const QString &many);
// "E3 - Title", or the title alone for an episode numbered below 1.
[[nodiscard]] QString episodeLabel(int episodeNumber, const QString &title);
[[nodiscard]] PlayerEpisode playerEpisode(const Episode &episode);
[[nodiscard]] QList<PlayerEpisode> playerEpisodes(const QList<Episode> &episodes);
// The position of the first episode with `id`, 0 when none has it.
[[nodiscard]] int firstIndexOfId(const QList<Episode> &episodes, qint64 id);
// Where a recently watched series resumes in `episodes`: the stored id, else the stored stream
// URL, else 0.
[[nodiscard]] int recentEpisodeIndex(const QList<PlayerEpisode> &episodes, const QString &episodeId,
                                     const QString &streamUrl);

} // namespace DetailWidgetRules
