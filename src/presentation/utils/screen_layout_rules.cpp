/*
 * Lets QML bindings use the layout rules of screen_layout.h. The four viewport checks and the row
 * height look up the mode from the asking view on each call, and the sizes are passed on as given.
 * The object holds no state of its own.
 */
#include "presentation/utils/screen_layout_rules.h"

#include "presentation/utils/app_ui_mode_scope.h"
#include "presentation/utils/screen_layout.h"

#include <QQuickItem>

#include <cmath>

ScreenLayoutRules::ScreenLayoutRules(QObject *parent)
    : QObject(parent)
{}

bool ScreenLayoutRules::isLikelyTvViewport(QQuickItem *view, double width, double height) const
{
    return ::isLikelyTvViewport(currentAppUiMode(view), QSizeF(width, height));
}

bool ScreenLayoutRules::useMediaWideSidebarLayout(QQuickItem *view, double width, double height) const
{
    return ::useMediaWideSidebarLayout(currentAppUiMode(view), QSizeF(width, height));
}

bool ScreenLayoutRules::useMediaSmallPhoneLayout(QQuickItem *view, double width, double height) const
{
    return ::useMediaSmallPhoneLayout(currentAppUiMode(view), QSizeF(width, height));
}

bool ScreenLayoutRules::useLiveTvThreeColumnBreakpoint(QQuickItem *view, double width, double height) const
{
    return ::useLiveTvThreeColumnBreakpoint(currentAppUiMode(view), QSizeF(width, height));
}

double ScreenLayoutRules::tvStandardSidebarItemExtent(QQuickItem *view, double screenHeight) const
{
    // No known height (no window yet) counts as 600.
    const std::optional<double> height =
        (std::isfinite(screenHeight) && screenHeight > 0) ? std::optional<double>(screenHeight) : std::nullopt;
    // A height of 0 passed straight on would clamp to 44 in TV mode; as an empty optional it gives
    // 50 instead.
    return ::tvStandardSidebarItemExtent(currentAppUiMode(view), height);
}

double ScreenLayoutRules::scaleFromReference(double value, double maximum, double minimum, double scale) const
{
    // The leading :: is essential: the member has the same name and parameters, so an unqualified
    // call would recurse without end.
    return ::scaleFromReference(value, maximum, minimum, scale);
}

double ScreenLayoutRules::standardizedTvTextScale(double screenHeight) const
{
    return ::standardizedTvTextScale(screenHeight);
}

#include "moc_screen_layout_rules.cpp"
