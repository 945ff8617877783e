/*
 * Builds an episode's label, appending the title last so a "%1" in it stays literal.
 */
#include "presentation/screens/player/models/player_episode.h"

QString PlayerEpisode::displayLabel() const
{
    return QStringLiteral("S%1E%2 - ")
               .arg(seasonNumber, 2, 10, QLatin1Char('0'))
               .arg(episodeNumber, 2, 10, QLatin1Char('0'))
           + title;
}
