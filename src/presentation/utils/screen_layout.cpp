/*
 * Decides which layout fits a viewport by testing the interface mode first and the size second. No
 * state is kept, so equal arguments give equal answers. The TV and phone rules never both hold for
 * one mode.
 */
#include "presentation/utils/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Clamps without std::clamp's precondition, so NaN passes through unchanged.
double clampTo(double value, double minimum, double maximum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}
// The shorter side; NaN when either side is NaN.
double shorterSide(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    if (std::isnan(w) || std::isnan(h))
        return std::numeric_limits<double>::quiet_NaN();
    return std::min(w, h);
}
} // namespace

bool isLikelyTvViewport(AppUiMode mode, QSizeF size)
{
    if (mode != AppUiMode::Tv)
        return false;
    const double w = size.width();
    const double h = size.height();
    const double shortest = shorterSide(size);
    return (w >= 900 && h >= 520) || shortest >= 600 || (w > h && w >= 640 && h >= 360);
}

bool useMediaWideSidebarLayout(AppUiMode mode, QSizeF size)
{
    // The extra check matters for upright windows: 620 x 800 passes as a TV viewport through its
    // shorter side, yet is too narrow here.
    return isLikelyTvViewport(mode, size) && size.width() >= 640 && size.height() >= 360;
}

bool useMediaSmallPhoneLayout(AppUiMode mode, QSizeF size) { return mode != AppUiMode::Tv && shorterSide(size) < 500; }

bool useLiveTvThreeColumnBreakpoint(AppUiMode mode, QSizeF size)
{
    return mode == AppUiMode::Tv && size.width() >= 900 && size.height() >= 520;
}

double tvStandardSidebarItemExtent(AppUiMode mode, std::optional<double> screenHeight)
{
    if (mode != AppUiMode::Tv)
        return 50;
    // An unknown height gives 600 / 12 = 50, while 480 gives 40, raised to 44, and 1080 gives 90,
    // cut to 60.
    return clampTo(screenHeight.value_or(600) / 12.0, 44, 60);
}

double scaleFromReference(double value, double maximum, double minimum, double scale)
{
    // The declared order is maximum before minimum, the reverse of clampTo's.
    return clampTo(value * scale, minimum, maximum);
}

double standardizedTvTextScale(double screenHeight) { return clampTo(screenHeight / 600.0, 0.92, 1.08); }
