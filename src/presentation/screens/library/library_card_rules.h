#pragma once

// View rules of the library grids and cards shared by the movie and series libraries: the five
// confirm keys of a card, the rating badges, the grid's layout and the category icons.

#include <QString>

#include <optional>

struct TvKeyEvent;

namespace LibraryCardRules {

// Select, Enter, Numpad Enter, Space and Game Button A. Other OK keys (Media Play/Pause, keys
// whose label names OK) are left to the focus wrapper, which opens the title at once.
[[nodiscard]] bool isConfirmKey(const TvKeyEvent &event);

// The movie badge: the trimmed rating as it is, none for blank, "0" and "0.0". A rating
// written "x/y" shows x out of y on the 0-10 scale (one decimal, no ".0"), none when that is 0.
[[nodiscard]] std::optional<QString> movieRatingBadge(const std::optional<QString> &rating);
// The series badge on the 0-10 scale: a bare number above 0 is doubled when at most 5; "x/y"
// is x out of y; one decimal without ".0"; none for anything else or a value of 0.
[[nodiscard]] std::optional<QString> seriesRatingBadge(const std::optional<QString> &rating);

// One decimal without a ".0" ending.
[[nodiscard]] QString formatOneDecimal(double value);

struct GridLayout {
    int columns = 5;
    double spacing = 8;
    double padding = 10;
    double cellWidth = 0;
    double cellHeight = 0;
    // Built beyond the visible area, in pixels.
    static constexpr double cacheBuffer = 720;
    static constexpr double cellAspect = 0.66;
};
// Columns: 4 (width of at least 650) or 2 on a small phone (not TV, shortest screen side under
// 500), 5 otherwise; spacing 8 and padding 10 with 5 columns, else 10 and 12; cells 0.66 wide to
// high, filling the width.
[[nodiscard]] GridLayout gridLayout(bool smallPhoneLayout, double availableWidth);

} // namespace LibraryCardRules
