/*
 * Builds the theme's numbers for one interface mode. The default type scale is multiplied by a
 * single text factor, while heights, paddings and radii are chosen by the mode alone. Colours, the
 * snack bar radius and the focus border width are not set here and keep the defaults from their
 * declarations.
 */
#include "presentation/theme/app_theme.h"

ThemeTextTheme defaultMaterial3TextTheme()
{
    ThemeTextTheme theme;
    // The role's enum value is the array index, so these calls may stand in any order; a role left
    // out would keep an empty size and weight 400.
    const auto set = [&theme](TextStyleRole role, double size, int weight) {
        theme.style(role) = ThemeTextStyle{size, weight};
    };
    using R = TextStyleRole;
    set(R::DisplayLarge, 57, 400);
    set(R::DisplayMedium, 45, 400);
    set(R::DisplaySmall, 36, 400);
    set(R::HeadlineLarge, 32, 400);
    set(R::HeadlineMedium, 28, 400);
    set(R::HeadlineSmall, 24, 400);
    set(R::TitleLarge, 22, 400);
    set(R::TitleMedium, 16, 500);
    set(R::TitleSmall, 14, 500);
    set(R::BodyLarge, 16, 400);
    set(R::BodyMedium, 14, 400);
    set(R::BodySmall, 12, 400);
    set(R::LabelLarge, 14, 500);
    set(R::LabelMedium, 12, 500);
    set(R::LabelSmall, 11, 500);
    return theme;
}

ThemeTextTheme scaleTextTheme(const ThemeTextTheme &theme, double factor)
{
    if (factor == 1.0)
        return theme;
    ThemeTextTheme scaled = theme;
    for (ThemeTextStyle &style : scaled.styles) {
        // A style without a size stays without one, and weights are not touched.
        if (style.fontSize)
            style.fontSize = *style.fontSize * factor;
    }
    return scaled;
}

AppThemeData buildRudidivadozTheme(bool tvMode, double screenTextScale)
{
    AppThemeData t;
    t.tvMode = tvMode;
    t.screenTextScale = screenTextScale;
    // For the TV interface at a screen scale of 1.08 the factor is 1.16 x 1.08 = 1.2528, so a size
    // of 16 becomes about 20.04.
    const double textScale = (tvMode ? kTvTextScale : 1.0) * screenTextScale;
    t.textTheme = scaleTextTheme(defaultMaterial3TextTheme(), textScale);
    t.primaryTextTheme = scaleTextTheme(defaultMaterial3TextTheme(), textScale);
    t.appBarHeight = tvMode ? 72 : 56;
    t.cardRadius = tvMode ? 22 : 16;
    // The values are minimum height, {horizontal, vertical} padding and radius.
    t.button = tvMode ? ThemeButtonMetrics{60, {24, 18}, 18} : ThemeButtonMetrics{48, {18, 14}, 14};
    t.textButton = tvMode ? ThemeButtonMetrics{52, {18, 14}, 18} : ThemeButtonMetrics{40, {14, 10}, 14};
    t.textFieldFillOpacity = tvMode ? 0.48 : 0.34;
    t.textFieldRadius = tvMode ? 18 : 14;
    t.textFieldPadding = tvMode ? 18 : 14;
    t.textFieldFocusedBorderWidth = tvMode ? 2.4 : 2;
    t.listTileRadius = tvMode ? 18 : 14;
    t.listTileMinVerticalPadding = tvMode ? 12 : 8;
    t.listTileMinHeight = tvMode ? 76 : 64;
    t.navigationBarHeight = tvMode ? 88 : 72;
    t.navigationBarIconSize = tvMode ? 28 : 24;
    t.chipPadding = tvMode ? ThemeInset{12, 10} : ThemeInset{8, 6};
    t.dialogRadius = tvMode ? 24 : 18;
    t.bottomSheetRadius = tvMode ? 24 : 18;
    return t;
}
