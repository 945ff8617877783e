#pragma once

#include "presentation/models/app_ui_mode.h"

#include <QSizeF>

#include <optional>

// Screen-layout rules: the interface mode combined with the available size (logical pixels).
// "At least" includes equality; a side that is not a number fails every comparison.

// TV mode only: w >= 900 and h >= 520, or the shorter side >= 600, or landscape with w >= 640 and
// h >= 360.
[[nodiscard]] bool isLikelyTvViewport(AppUiMode mode, QSizeF size);
// A likely TV viewport that is also at least 640 x 360.
[[nodiscard]] bool useMediaWideSidebarLayout(AppUiMode mode, QSizeF size);
// Outside the TV mode, when the shorter side is below 500.
[[nodiscard]] bool useMediaSmallPhoneLayout(AppUiMode mode, QSizeF size);
// TV mode and at least 900 x 520.
[[nodiscard]] bool useLiveTvThreeColumnBreakpoint(AppUiMode mode, QSizeF size);
// Row height of the TV side lists: 50 outside the TV mode; in it the screen height / 12 within
// 44..60, taking a height of 600 when no screen height is known.
[[nodiscard]] double tvStandardSidebarItemExtent(AppUiMode mode, std::optional<double> screenHeight);
// value x scale within minimum..maximum.
[[nodiscard]] double scaleFromReference(double value, double maximum, double minimum, double scale);
// The linear text scale the TV mode uses in place of the platform's: screen height / 600 within
// 0.92..1.08.
[[nodiscard]] double standardizedTvTextScale(double screenHeight);
