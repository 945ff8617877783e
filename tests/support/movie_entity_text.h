/*
 * Flattens a movie entity into a single string joined by bars, so that one string comparison
 * covers its fields and a mismatch shows both versions in full.
 */
#pragma once

#include "domain/entities/movie_item.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace TestSupport {

// Every field of a movie entity as one text, for comparing two ways of making it.
inline QString movieEntityText(const MovieItem &m)
{
    // The brackets keep a present but empty value apart from an absent one: "" gives "<>", no
    // value gives "none".
    const auto opt = [](const std::optional<QString> &v) {
        return v ? QStringLiteral("<%1>").arg(*v) : QStringLiteral("none");
    };
    return QStringList{QString::number(m.id),
                       m.title,
                       m.poster,
                       m.description,
                       m.duration,
                       m.streamUrl,
                       m.categoryId ? QString::number(*m.categoryId) : QStringLiteral("none"),
                       opt(m.categoryName),
                       opt(m.rating),
                       opt(m.year),
                       opt(m.genre),
                       opt(m.cast),
                       opt(m.director)}
        .join(QLatin1Char('|'));
}

} // namespace TestSupport
