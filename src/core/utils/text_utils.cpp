/*
 * Trims by moving two indexes inward, so text made only of trimmable characters ends as an empty
 * range; also lower-cases.
 */
#include "core/utils/text_utils.h"

namespace {
bool isTrimmable(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }
} // namespace

QString trimText(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text.at(start)))
        ++start;
    while (end > start && isTrimmable(text.at(end - 1)))
        --end;
    // Nothing to cut: the implicitly shared text is returned without a new allocation.
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

QString lowerText(const QString &text) { return text.toLower(); }
