/*
 * Decides which keys confirm a card, what rating text its badge shows and how large the grid's
 * cells are. Both badge functions treat ratios alike: commas become dots, the ratio is scaled to
 * ten, and the value is formatted with one decimal or dropped when it is not positive. Nothing is
 * kept between calls apart from the two compiled patterns.
 */
#include "presentation/screens/library/library_card_rules.h"

#include "presentation/utils/tv_key_event.h"

#include <QRegularExpression>

#include <cmath>

namespace LibraryCardRules {

namespace {

const QRegularExpression &libraryRatingNumberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+([.]\\d+)?)$"));
    return pattern;
}

const QRegularExpression &libraryRatingRatioPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:[.]\\d+)?)[ \\t]*/[ \\t]*(\\d+(?:[.]\\d+)?)$"));
    return pattern;
}

QString libraryRatingNormalised(const QString &rating)
{
    QString text = rating.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// "x/y" with y above 0: x out of y on the 0-10 scale; none when not a ratio.
std::optional<double> libraryRatingRatio(const QString &text)
{
    // Most ratings are plain numbers: no match to run for them.
    if (!text.contains(QLatin1Char('/')))
        return std::nullopt;
    const QRegularExpressionMatch match = libraryRatingRatioPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // For "4,5/5" the normalised text gives 4.5 and 5, so the result is 9.
    const double numerator = match.captured(1).toDouble();
    const double denominator = match.captured(2).toDouble();
    if (!(denominator > 0))
        return std::nullopt;
    return numerator / denominator * 10;
}

std::optional<QString> libraryRatingBadgeOf(double value)
{
    // A ratio such as "0/10" ends here and shows no badge.
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return formatOneDecimal(value);
}

} // namespace

bool isConfirmKey(const TvKeyEvent &event)
{
    switch (event.logicalKey) {
    case TvLogicalKey::Select:
    case TvLogicalKey::Enter:
    case TvLogicalKey::NumpadEnter:
    case TvLogicalKey::Space:
    case TvLogicalKey::GameButtonA: return true;
    default: return false;
    }
}

QString formatOneDecimal(double value)
{
    QString text = QString::number(value, 'f', 1);
    // Rounding comes first, so 9.96 becomes "10.0" and then "10".
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

std::optional<QString> movieRatingBadge(const std::optional<QString> &rating)
{
    if (!rating)
        return std::nullopt;
    const QString trimmed = rating->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0") || trimmed == QLatin1String("0.0"))
        return std::nullopt;
    if (const std::optional<double> ratio = libraryRatingRatio(libraryRatingNormalised(trimmed)))
        return libraryRatingBadgeOf(*ratio);
    // Not a ratio: the text is returned as written, so "7,5" keeps its comma.
    return trimmed;
}

std::optional<QString> seriesRatingBadge(const std::optional<QString> &rating)
{
    if (!rating || rating->isEmpty())
        return std::nullopt;
    const QString text = libraryRatingNormalised(*rating);
    if (libraryRatingNumberPattern().match(text).hasMatch()) {
        double value = text.toDouble();
        // Only bare numbers are doubled: "4" shows 8 and "5.5" stays, while "4/10" goes through
        // the ratio below and shows 4.
        if (value > 0 && value <= 5)
            value *= 2;
        return libraryRatingBadgeOf(value);
    }
    if (const std::optional<double> ratio = libraryRatingRatio(text))
        return libraryRatingBadgeOf(*ratio);
    return std::nullopt;
}

GridLayout gridLayout(bool smallPhoneLayout, double availableWidth)
{
    GridLayout layout;
    layout.columns = smallPhoneLayout ? (availableWidth >= 650 ? 4 : 2) : 5;
    layout.spacing = layout.columns == 5 ? 8 : 10;
    layout.padding = layout.columns == 5 ? 10 : 12;
    // A width of 1000 with 5 columns leaves 1000 - 20 - 32 = 948, so cells are 189.6 wide and
    // about 287 high.
    const double inner = availableWidth - 2 * layout.padding - (layout.columns - 1) * layout.spacing;
    // A width too small for padding and spacing leaves a negative rest; the floor of 1 keeps the
    // cell size positive.
    layout.cellWidth = std::max(1.0, inner / layout.columns);
    layout.cellHeight = layout.cellWidth / GridLayout::cellAspect;
    return layout;
}

} // namespace LibraryCardRules
