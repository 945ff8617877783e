/*
 * Reduces a raw category name to a usable one or to nothing, which lets
 * mergeStreamBackedCategories move on to its next source for a name.
 */
#include "presentation/utils/stream_backed_categories.h"

#include "core/utils/text_utils.h"

std::optional<QString> normalizeCategoryName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString trimmed = trimText(*name);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Lower case serves the comparison only; the returned name keeps its capitals.
    const QString lower = lowerText(trimmed);
    if (lower == u"null" || lower == u"unknown" || lower == u"n/a")
        return std::nullopt;
    bool digitsOnly = true;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9') {
            digitsOnly = false;
            break;
        }
    }
    if (digitsOnly)
        return std::nullopt;
    return trimmed;
}
