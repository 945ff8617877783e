#include "presentation/screens/details/detail_widget_rules.h"

#include "presentation/utils/media_filter_utils.h"

#include <QRegularExpression>

#include <algorithm>

namespace DetailWidgetRules {

QStringList castNames(const QString &cast)
{
    static const QRegularExpression separators(QStringLiteral("\\s*(?:,|/|;|\\|)\\s*"));
    QStringList names;
    for (const QString &part : cast.split(separators)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QString initials(const QString &name)
{
    const QStringList parts = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return parts.first().left(2).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

int paletteIndex(const QString &name)
{
    return static_cast<int>(qHash(name, 0) % 6U);
}

std::optional<QString> movieGenreText(const std::optional<QString> &genre)
{
    if (!genre)
        return std::nullopt;
    QStringList tokens = extractGenreTokens(genre);
    if (!tokens.isEmpty()) {
        std::sort(tokens.begin(), tokens.end());
        return tokens.join(QStringLiteral(", "));
    }
    const QString trimmed = genre->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString countText(qsizetype count, const QString &one, const QString &many)
{
    QString word = count == 1 ? one : many;
    if (count == 1 && !word.isEmpty() && !many.isEmpty() && many.front().isLower())
        word[0] = word.front().toLower();
    return QString::number(count) + QLatin1Char(' ') + word;
}

QString episodeLabel(int episodeNumber, const QString &title)
{
    if (episodeNumber >= 1)
        return QStringLiteral("E%1 - %2").arg(episodeNumber).arg(title);
    return title;
}

PlayerEpisode playerEpisode(const Episode &episode)
{
    return PlayerEpisode{QString::number(episode.id), episode.title,         episode.streamUrl, episode.seasonNumber,
                         episode.episodeNumber,       episode.plot,          episode.image};
}

QList<PlayerEpisode> playerEpisodes(const QList<Episode> &episodes)
{
    QList<PlayerEpisode> list;
    list.reserve(episodes.size());
    for (const Episode &episode : episodes)
        list.append(playerEpisode(episode));
    return list;
}

int firstIndexOfId(const QList<Episode> &episodes, qint64 id)
{
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes.at(i).id == id)
            return static_cast<int>(i);
    }
    return 0;
}

int recentEpisodeIndex(const QList<PlayerEpisode> &episodes, const QString &episodeId, const QString &streamUrl)
{
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes.at(i).id == episodeId)
            return static_cast<int>(i);
    }
    if (!streamUrl.isEmpty()) {
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            if (episodes.at(i).streamUrl == streamUrl)
                return static_cast<int>(i);
        }
    }
    return 0;
}

} // namespace DetailWidgetRules
