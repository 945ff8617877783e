#pragma once

// The application's one dark look. The TV interface enlarges type (x1.16), controls and corner
// radii; the mobile interface keeps the toolkit-default Material 3 sizes. Qt 6.4 has no
// Material 3 style: our own controls (Basic style) read these values through the Theme
// singleton (theme_singleton.h).

#include <QColor>

#include <array>
#include <optional>

enum class TextStyleRole {
    DisplayLarge,
    DisplayMedium,
    DisplaySmall,
    HeadlineLarge,
    HeadlineMedium,
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};
inline constexpr int kTextStyleCount = 15;

struct ThemeTextStyle {
    std::optional<double> fontSize;
    int weight = 400; // CSS weight
};

struct ThemeTextTheme {
    std::array<ThemeTextStyle, kTextStyleCount> styles{};
    [[nodiscard]] const ThemeTextStyle &style(TextStyleRole role) const { return styles[size_t(role)]; }
    [[nodiscard]] ThemeTextStyle &style(TextStyleRole role) { return styles[size_t(role)]; }
};

// The toolkit-default Material 3 (2021) type scale.
[[nodiscard]] ThemeTextTheme defaultMaterial3TextTheme();
// A factor of exactly 1 gives the theme unchanged; otherwise each style with a size gets it
// multiplied by the factor.
[[nodiscard]] ThemeTextTheme scaleTextTheme(const ThemeTextTheme &theme, double factor);

struct ThemeColors {
    QColor primary{0xFF, 0x4F, 0xA3};
    QColor onPrimary{0xF6, 0xF7, 0xFF};
    QColor primaryContainer{0x46, 0x21, 0x47};
    QColor onPrimaryContainer{0xF6, 0xF7, 0xFF};
    QColor secondary{0x2C, 0x7D, 0xFF};
    QColor onSecondary{0x04, 0x05, 0x12};
    QColor secondaryContainer{0x17, 0x38, 0x5F};
    QColor onSecondaryContainer{0xF6, 0xF7, 0xFF};
    QColor tertiary{0x27, 0xD6, 0xF7};
    QColor onTertiary{0x04, 0x05, 0x12};
    QColor tertiaryContainer{0x12, 0x38, 0x45};
    QColor onTertiaryContainer{0xF6, 0xF7, 0xFF};
    QColor error{0xFF, 0x6C, 0x8E};
    QColor onError{0xF6, 0xF7, 0xFF};
    QColor errorContainer{0x4A, 0x18, 0x25};
    QColor onErrorContainer{0xF6, 0xF7, 0xFF};
    QColor surface{0x15, 0x1C, 0x35};
    QColor onSurface{0xF6, 0xF7, 0xFF};
    QColor onSurfaceVariant{0xBB, 0xC1, 0xDD};
    QColor outline{0x42, 0x50, 0x7E};
    QColor outlineVariant{0x2D, 0x37, 0x59};
    QColor surfaceDim{0x0A, 0x0F, 0x22};
    QColor surfaceBright{0x32, 0x40, 0x6D};
    QColor surfaceContainerLowest{0x0A, 0x0F, 0x22};
    QColor surfaceContainerLow{0x11, 0x17, 0x2E};
    QColor surfaceContainer{0x15, 0x1C, 0x35};
    QColor surfaceContainerHigh{0x1B, 0x24, 0x45};
    QColor surfaceContainerHighest{0x26, 0x31, 0x5A};

    QColor background{0x04, 0x05, 0x12};
    QColor canvas{0x15, 0x1C, 0x35};
    // The focus colour is also the text cursor, the focused text-field border and the slider thumb.
    QColor focus{0x91, 0xED, 0xFF};
    QColor progress{0x27, 0xD6, 0xF7};
    QColor selectionHandle{0xFF, 0x4F, 0xA3};
    QColor snackBarBackground{0x1B, 0x24, 0x45};
    QColor snackBarText{0xF6, 0xF7, 0xFF};
    // The views' own colours beyond the Material roles.
    QColor window{0x0B, 0x0F, 0x1A};
    // The search box's hint while focused.
    QColor searchHighlight{0xFF, 0xF1, 0x76};
    // States: a running session, an active account (and their strong forms on light tags).
    QColor positive{0x66, 0xBB, 0x6A};
    QColor negative{0xEF, 0x53, 0x50};
    QColor positiveStrong{0x2E, 0x7D, 0x32};
    QColor negativeStrong{0xC6, 0x28, 0x28};
    // The launcher's quiet card accent.
    QColor mutedAccent{0x8E, 0xCA, 0xE6};
    QColor splashText{0xE6, 0xF2, 0xF5};
    QColor detailBackdrop{0x0B, 0x0B, 0x10};
    // The veil over a detail page's backdrop, top to bottom.
    std::array<QColor, 4> detailBackdropVeil{QColor::fromRgbF(0.14F, 0.06F, 0.22F, 0.12F),
                                             QColor::fromRgbF(0.08F, 0.04F, 0.12F, 0.55F),
                                             QColor::fromRgbF(0.02F, 0.02F, 0.04F, 0.88F),
                                             QColor::fromRgbF(0.01F, 0.01F, 0.02F, 0.97F)};
    QColor backdropOrbViolet{0x9C, 0x5C, 0xFF};
    // Diagonal gradients, from the top start: the decorative backdrop and the TV settings page.
    std::array<QColor, 3> backdropGradient{QColor(0x17, 0x07, 0x27), QColor(0x0B, 0x10, 0x25), QColor(0x02, 0x04, 0x0D)};
    std::array<QColor, 3> settingsGradient{QColor(0x0B, 0x12, 0x20), QColor(0x10, 0x1B, 0x2E), QColor(0x07, 0x0B, 0x14)};
    // The cast avatars' backgrounds, by palette index.
    std::array<QColor, 6> castPalette{QColor(0x54, 0x6E, 0x7A), QColor(0x00, 0x89, 0x7B), QColor(0x8E, 0x6C, 0x88),
                                      QColor(0x79, 0x55, 0x48), QColor(0x00, 0x69, 0x5C), QColor(0x5C, 0x6B, 0x7A)};

    // Pure white and black, which the views lay over dark panels and video at an opacity.
    QColor light{0xFF, 0xFF, 0xFF};
    QColor dark{0x00, 0x00, 0x00};
    // The login page's translucent cards; the settings backdrop's second orb.
    QColor glassPanel{0x0F, 0x14, 0x2B};
    QColor backdropOrbIndigo{0x7D, 0x57, 0xF5};
    // The library's filter sheet and dialog, and its drop-down menus.
    QColor sheetSurface{0x12, 0x12, 0x12};
    QColor menuSurface{0x1A, 0x1A, 0x1A};
    // The players' snack bar and their error icon; the rating badge's star.
    QColor playerSnackBar{0x32, 0x32, 0x32};
    QColor alert{0xFF, 0x6B, 0x6B};
    QColor ratingStar{0xFF, 0xC9, 0x4A};
    // The outline of the error box over live video.
    QColor videoErrorBorder = QColor::fromRgbF(1.0F, 0.32F, 0.32F, 0.75F);

    // Secondary text and icons over panels and video; faint borders and fills; card outlines.
    [[nodiscard]] QColor mutedText() const { return withAlpha(light, 0.70); }
    [[nodiscard]] QColor hairline() const { return withAlpha(light, 0.08); }
    [[nodiscard]] QColor softOutline() const { return withAlpha(outlineVariant, 0.80); }
    [[nodiscard]] QColor divider() const { return withAlpha(outlineVariant, 0.70); }
    [[nodiscard]] QColor textSelection() const { return withAlpha(secondary, 0.28); }
    [[nodiscard]] QColor card() const { return withAlpha(surfaceContainerHigh, 0.88); }
    [[nodiscard]] QColor cardShadow() const { return withAlpha(secondary, 0.12); }
    [[nodiscard]] QColor sliderInactiveTrack() const { return withAlpha(onSurfaceVariant, 0.20); }
    [[nodiscard]] QColor sliderOverlay() const { return withAlpha(tertiary, 0.20); }
    [[nodiscard]] QColor navigationBar() const { return withAlpha(surfaceContainerLow, 0.94); }
    [[nodiscard]] QColor navigationIndicator() const { return withAlpha(primaryContainer, 0.78); }
    [[nodiscard]] QColor outlinedButtonFill() const { return withAlpha(surfaceContainerLow, 0.52); }
    [[nodiscard]] QColor textFieldEnabledBorder() const { return withAlpha(outlineVariant, 0.90); }

    [[nodiscard]] static QColor withAlpha(QColor color, double alpha)
    {
        color.setAlphaF(float(alpha));
        return color;
    }
};

// An inset written a x b: horizontal a, vertical b.
struct ThemeInset {
    double horizontal = 0;
    double vertical = 0;
};

struct ThemeButtonMetrics {
    double minHeight = 0;
    ThemeInset padding;
    double radius = 0;
};

struct AppThemeData {
    bool tvMode = false;
    double screenTextScale = 1.0;
    ThemeColors colors;
    ThemeTextTheme textTheme;
    ThemeTextTheme primaryTextTheme;
    double appBarHeight = 0;
    double cardRadius = 0;
    // Filled, elevated and outlined buttons share these.
    ThemeButtonMetrics button;
    ThemeButtonMetrics textButton;
    double textFieldFillOpacity = 0;
    double textFieldRadius = 0;
    double textFieldPadding = 0;
    double textFieldFocusedBorderWidth = 0;
    double listTileRadius = 0;
    double listTileMinVerticalPadding = 0;
    double listTileMinHeight = 0;
    double navigationBarHeight = 0;
    double navigationBarIconSize = 0;
    ThemeInset chipPadding;
    double dialogRadius = 0;
    double bottomSheetRadius = 0;
    double snackBarRadius = 16;
    double focusBorderWidth = 2;
};

// The complete theme for the interface mode, built afresh on every call. `screenTextScale`
// multiplies every text size on top of the mode's own (the TV interface's screen-height scale).
[[nodiscard]] AppThemeData buildRudidivadozTheme(bool tvMode, double screenTextScale = 1.0);

inline constexpr double kTvTextScale = 1.16;
