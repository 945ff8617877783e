/*
 * Publishes one AppThemeData to QML as flat, read-only properties, with the interface mode and the
 * screen height as the two writable ones. The getters hold no state of their own: they read
 * m_data, directly or through a helper that turns a text style into a font, a colour into a
 * translucent one, or an array into a list. A changed input replaces m_data as a whole and then
 * raises the shared signal, so bindings read one consistent theme. C++ code reaches the same
 * object through instance() and can read the structure itself.
 */
#pragma once

// The theme as QML sees it: `Theme.primary`, `Theme.titleLarge` (a font), `Theme.buttonHeight`.
// `tvMode` and `screenHeight` are the inputs: the root view binds them to the effective interface
// mode and its window's height; every other value follows them (one `themeChanged` signal). In
// the TV interface every text size is scaled by the screen height (`textScale`, 0.92..1.08).

#include "presentation/theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <array>

// Pointers in the signature of create need no more than these declarations; the engine headers are
// included by the .cpp file.
class QJSEngine;
class QQmlEngine;

// A new theme value takes three steps: a field or method in the theme structures, a getter here
// that reads it from m_data, and a Q_PROPERTY that names the getter and themeChanged. Without the
// NOTIFY part a binding would keep the value it first read after a change of mode. Getters return
// by value, so a caller that alters its copy leaves the theme as it was.
class ThemeSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(bool tvMode READ tvMode WRITE setTvMode NOTIFY themeChanged)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY themeChanged)
    // The factor on every text size beyond the mode's own; sizes not taken from the theme's fonts
    // multiply by it.
    Q_PROPERTY(qreal textScale READ textScale NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor error READ error NOTIFY themeChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY themeChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY themeChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor canvas READ canvas NOTIFY themeChanged)
    Q_PROPERTY(QColor focus READ focus NOTIFY themeChanged)
    Q_PROPERTY(QColor progress READ progress NOTIFY themeChanged)
    Q_PROPERTY(QColor selectionHandle READ selectionHandle NOTIFY themeChanged)
    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor snackBarText READ snackBarText NOTIFY themeChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY themeChanged)
    Q_PROPERTY(QColor textSelection READ textSelection NOTIFY themeChanged)
    Q_PROPERTY(QColor card READ card NOTIFY themeChanged)
    Q_PROPERTY(QColor cardShadow READ cardShadow NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderInactiveTrack READ sliderInactiveTrack NOTIFY themeChanged)
    Q_PROPERTY(QColor sliderOverlay READ sliderOverlay NOTIFY themeChanged)
    Q_PROPERTY(QColor navigationBar READ navigationBar NOTIFY themeChanged)
    Q_PROPERTY(QColor navigationIndicator READ navigationIndicator NOTIFY themeChanged)
    Q_PROPERTY(QColor outlinedButtonFill READ outlinedButtonFill NOTIFY themeChanged)
    Q_PROPERTY(QColor textFieldEnabledBorder READ textFieldEnabledBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor window READ window NOTIFY themeChanged)
    Q_PROPERTY(QColor searchHighlight READ searchHighlight NOTIFY themeChanged)
    Q_PROPERTY(QColor positive READ positive NOTIFY themeChanged)
    Q_PROPERTY(QColor negative READ negative NOTIFY themeChanged)
    Q_PROPERTY(QColor positiveStrong READ positiveStrong NOTIFY themeChanged)
    Q_PROPERTY(QColor negativeStrong READ negativeStrong NOTIFY themeChanged)
    Q_PROPERTY(QColor mutedAccent READ mutedAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor splashText READ splashText NOTIFY themeChanged)
    Q_PROPERTY(QColor detailBackdrop READ detailBackdrop NOTIFY themeChanged)
    Q_PROPERTY(QList<QColor> detailBackdropVeil READ detailBackdropVeil NOTIFY themeChanged)
    Q_PROPERTY(QColor backdropOrbViolet READ backdropOrbViolet NOTIFY themeChanged)
    Q_PROPERTY(QColor light READ light NOTIFY themeChanged)
    Q_PROPERTY(QColor dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(QColor glassPanel READ glassPanel NOTIFY themeChanged)
    Q_PROPERTY(QColor backdropOrbIndigo READ backdropOrbIndigo NOTIFY themeChanged)
    Q_PROPERTY(QColor sheetSurface READ sheetSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor menuSurface READ menuSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor playerSnackBar READ playerSnackBar NOTIFY themeChanged)
    Q_PROPERTY(QColor alert READ alert NOTIFY themeChanged)
    Q_PROPERTY(QColor ratingStar READ ratingStar NOTIFY themeChanged)
    Q_PROPERTY(QColor videoErrorBorder READ videoErrorBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY themeChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY themeChanged)
    Q_PROPERTY(QColor softOutline READ softOutline NOTIFY themeChanged)
    Q_PROPERTY(QList<QColor> backdropGradient READ backdropGradient NOTIFY themeChanged)
    Q_PROPERTY(QList<QColor> settingsGradient READ settingsGradient NOTIFY themeChanged)
    Q_PROPERTY(QList<QColor> castPalette READ castPalette NOTIFY themeChanged)
    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY themeChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY themeChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY themeChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY themeChanged)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY themeChanged)
    Q_PROPERTY(qreal appBarHeight READ appBarHeight NOTIFY themeChanged)
    Q_PROPERTY(qreal cardRadius READ cardRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal buttonHeight READ buttonHeight NOTIFY themeChanged)
    Q_PROPERTY(qreal buttonPaddingH READ buttonPaddingH NOTIFY themeChanged)
    Q_PROPERTY(qreal buttonPaddingV READ buttonPaddingV NOTIFY themeChanged)
    Q_PROPERTY(qreal buttonRadius READ buttonRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal textButtonHeight READ textButtonHeight NOTIFY themeChanged)
    Q_PROPERTY(qreal textButtonPaddingH READ textButtonPaddingH NOTIFY themeChanged)
    Q_PROPERTY(qreal textButtonPaddingV READ textButtonPaddingV NOTIFY themeChanged)
    Q_PROPERTY(qreal textButtonRadius READ textButtonRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal textFieldFillOpacity READ textFieldFillOpacity NOTIFY themeChanged)
    Q_PROPERTY(qreal textFieldRadius READ textFieldRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal textFieldPadding READ textFieldPadding NOTIFY themeChanged)
    Q_PROPERTY(qreal textFieldFocusedBorderWidth READ textFieldFocusedBorderWidth NOTIFY themeChanged)
    Q_PROPERTY(qreal listTileRadius READ listTileRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal listTileMinVerticalPadding READ listTileMinVerticalPadding NOTIFY themeChanged)
    Q_PROPERTY(qreal listTileMinHeight READ listTileMinHeight NOTIFY themeChanged)
    Q_PROPERTY(qreal navigationBarHeight READ navigationBarHeight NOTIFY themeChanged)
    Q_PROPERTY(qreal navigationBarIconSize READ navigationBarIconSize NOTIFY themeChanged)
    Q_PROPERTY(qreal chipPaddingH READ chipPaddingH NOTIFY themeChanged)
    Q_PROPERTY(qreal chipPaddingV READ chipPaddingV NOTIFY themeChanged)
    Q_PROPERTY(qreal dialogRadius READ dialogRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal bottomSheetRadius READ bottomSheetRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal snackBarRadius READ snackBarRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal focusBorderWidth READ focusBorderWidth NOTIFY themeChanged)

public:
    // No default argument: Qt 6.4 builds a QML singleton with a default constructor when it has
    // one, ignoring create(), and QML would see a second instance.
    explicit ThemeSingleton(QObject *parent);
    // QML gets the one instance.
    static ThemeSingleton *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    // Creates the object on the first call and returns that same one afterwards. C++ code must
    // come through here as well, since a second object would have its own mode and height and
    // would not follow the values QML sets.
    [[nodiscard]] static ThemeSingleton &instance();

    // The mode is kept inside the theme data, so it cannot disagree with the sizes built for it.
    [[nodiscard]] bool tvMode() const { return m_data.tvMode; }
    // Does nothing when the mode is already the current one. On a change the last known screen
    // height is used again, so the two inputs may be set in either order.
    void setTvMode(bool tvMode);
    // Kept apart from the theme data because it is an input: several heights can lead to the same
    // scale, and the scale does not give the height back.
    [[nodiscard]] qreal screenHeight() const { return m_screenHeight; }
    // 0: unknown (no scale).
    void setScreenHeight(qreal height);
    // Leaves out the TV interface's fixed 1.16, which is already in the theme's fonts. A size of
    // 20 written in a view becomes 21.6 at a scale of 1.08; in the mobile interface the factor is
    // 1 and the size stays 20.
    [[nodiscard]] qreal textScale() const { return m_data.screenTextScale; }
    // The reference stays valid for the life of this object, but what it refers to is overwritten
    // by the next rebuild. Copy the values that must outlast a change of mode or height.
    [[nodiscard]] const AppThemeData &data() const { return m_data; }
    // Builds a new font from the role's size and weight. The size is rounded to whole pixels and
    // is at least 1; a style without a size leaves the default font's own. The family is not set,
    // so it is that of the application's default font.
    [[nodiscard]] QFont font(TextStyleRole role) const;

    // The "on" colours are for text and icons drawn on the role they name. On primary that is the
    // near-white F6F7FF, and the container variant is a dark shade that takes the same light text.
    [[nodiscard]] QColor primary() const { return m_data.colors.primary; }
    [[nodiscard]] QColor onPrimary() const { return m_data.colors.onPrimary; }
    [[nodiscard]] QColor primaryContainer() const { return m_data.colors.primaryContainer; }
    [[nodiscard]] QColor onPrimaryContainer() const { return m_data.colors.onPrimaryContainer; }
    [[nodiscard]] QColor secondary() const { return m_data.colors.secondary; }
    // Dark text, unlike onPrimary: secondary and tertiary both pair with 040512, the same value as
    // the page background.
    [[nodiscard]] QColor onSecondary() const { return m_data.colors.onSecondary; }
    [[nodiscard]] QColor secondaryContainer() const { return m_data.colors.secondaryContainer; }
    [[nodiscard]] QColor onSecondaryContainer() const { return m_data.colors.onSecondaryContainer; }
    [[nodiscard]] QColor tertiary() const { return m_data.colors.tertiary; }
    [[nodiscard]] QColor onTertiary() const { return m_data.colors.onTertiary; }
    [[nodiscard]] QColor tertiaryContainer() const { return m_data.colors.tertiaryContainer; }
    [[nodiscard]] QColor onTertiaryContainer() const { return m_data.colors.onTertiaryContainer; }
    // The error roles follow primary's pattern, light text on both the strong colour and its dark
    // container.
    [[nodiscard]] QColor error() const { return m_data.colors.error; }
    [[nodiscard]] QColor onError() const { return m_data.colors.onError; }
    [[nodiscard]] QColor errorContainer() const { return m_data.colors.errorContainer; }
    [[nodiscard]] QColor onErrorContainer() const { return m_data.colors.onErrorContainer; }
    // Has the same value as surfaceContainer and canvas, 151C35. They are separate fields, so
    // changing one does not move the others.
    [[nodiscard]] QColor surface() const { return m_data.colors.surface; }
    [[nodiscard]] QColor onSurface() const { return m_data.colors.onSurface; }
    // A dimmer text colour than onSurface. At 0.20 opacity it is also the source of
    // sliderInactiveTrack, so a change here shows there too.
    [[nodiscard]] QColor onSurfaceVariant() const { return m_data.colors.onSurfaceVariant; }
    [[nodiscard]] QColor outline() const { return m_data.colors.outline; }
    // Also the base of divider, softOutline and textFieldEnabledBorder, at opacities of 0.70, 0.80
    // and 0.90.
    [[nodiscard]] QColor outlineVariant() const { return m_data.colors.outlineVariant; }
    [[nodiscard]] QColor surfaceDim() const { return m_data.colors.surfaceDim; }
    [[nodiscard]] QColor surfaceBright() const { return m_data.colors.surfaceBright; }
    // From here the five container levels grow lighter step by step, from 0A0F22 to 26315A. The
    // lowest equals surfaceDim, while surfaceBright is lighter than the highest. Keep that order
    // when changing a value, or raised panels would no longer stand out from those below.
    [[nodiscard]] QColor surfaceContainerLowest() const { return m_data.colors.surfaceContainerLowest; }
    [[nodiscard]] QColor surfaceContainerLow() const { return m_data.colors.surfaceContainerLow; }
    [[nodiscard]] QColor surfaceContainer() const { return m_data.colors.surfaceContainer; }
    [[nodiscard]] QColor surfaceContainerHigh() const { return m_data.colors.surfaceContainerHigh; }
    [[nodiscard]] QColor surfaceContainerHighest() const { return m_data.colors.surfaceContainerHighest; }
    [[nodiscard]] QColor background() const { return m_data.colors.background; }
    [[nodiscard]] QColor canvas() const { return m_data.colors.canvas; }
    // A colour of its own, not derived from a role; progress, by contrast, has tertiary's value
    // and selectionHandle has primary's, each as a separate field.
    [[nodiscard]] QColor focus() const { return m_data.colors.focus; }
    [[nodiscard]] QColor progress() const { return m_data.colors.progress; }
    [[nodiscard]] QColor selectionHandle() const { return m_data.colors.selectionHandle; }
    // Equal to surfaceContainerHigh but fully opaque, whereas card uses that same colour at 0.88.
    [[nodiscard]] QColor snackBarBackground() const { return m_data.colors.snackBarBackground; }
    [[nodiscard]] QColor snackBarText() const { return m_data.colors.snackBarText; }
    // From here to textFieldEnabledBorder the colours are computed at each read by setting an
    // opacity on a role. Divider, for example, is outlineVariant 2D3759 at 0.70. They are
    // translucent, so the result on screen depends on what lies beneath.
    [[nodiscard]] QColor divider() const { return m_data.colors.divider(); }
    [[nodiscard]] QColor textSelection() const { return m_data.colors.textSelection(); }
    // At 0.88 a little of the background shows through the card.
    [[nodiscard]] QColor card() const { return m_data.colors.card(); }
    [[nodiscard]] QColor cardShadow() const { return m_data.colors.cardShadow(); }
    [[nodiscard]] QColor sliderInactiveTrack() const { return m_data.colors.sliderInactiveTrack(); }
    [[nodiscard]] QColor sliderOverlay() const { return m_data.colors.sliderOverlay(); }
    // Shares its base, surfaceContainerLow, with outlinedButtonFill; the opacities are 0.94 and
    // 0.52, so the bar is nearly solid and the button fill is not.
    [[nodiscard]] QColor navigationBar() const { return m_data.colors.navigationBar(); }
    [[nodiscard]] QColor navigationIndicator() const { return m_data.colors.navigationIndicator(); }
    [[nodiscard]] QColor outlinedButtonFill() const { return m_data.colors.outlinedButtonFill(); }
    [[nodiscard]] QColor textFieldEnabledBorder() const { return m_data.colors.textFieldEnabledBorder(); }
    [[nodiscard]] QColor window() const { return m_data.colors.window; }
    [[nodiscard]] QColor searchHighlight() const { return m_data.colors.searchHighlight; }
    [[nodiscard]] QColor positive() const { return m_data.colors.positive; }
    [[nodiscard]] QColor negative() const { return m_data.colors.negative; }
    // The strong forms are the darker ones, 2E7D32 against 66BB6A for the positive pair, which
    // keeps them legible on a light ground.
    [[nodiscard]] QColor positiveStrong() const { return m_data.colors.positiveStrong; }
    [[nodiscard]] QColor negativeStrong() const { return m_data.colors.negativeStrong; }
    [[nodiscard]] QColor mutedAccent() const { return m_data.colors.mutedAccent; }
    [[nodiscard]] QColor splashText() const { return m_data.colors.splashText; }
    [[nodiscard]] QColor detailBackdrop() const { return m_data.colors.detailBackdrop; }
    // Four colours whose opacity rises from 0.12 to 0.97, so the backdrop stays visible at the top
    // and almost vanishes at the bottom. The order matters, and a view with fixed gradient stops
    // depends on the count.
    [[nodiscard]] QList<QColor> detailBackdropVeil() const { return listOf(m_data.colors.detailBackdropVeil); }
    [[nodiscard]] QColor backdropOrbViolet() const { return m_data.colors.backdropOrbViolet; }
    // Three opaque colours, in the order of the gradient's stops; settingsGradient has the same
    // form.
    [[nodiscard]] QList<QColor> backdropGradient() const { return listOf(m_data.colors.backdropGradient); }
    [[nodiscard]] QList<QColor> settingsGradient() const { return listOf(m_data.colors.settingsGradient); }
    // Six entries, with valid indexes 0 to 5. An index worked out from other data has to be
    // brought into that range by its user.
    [[nodiscard]] QList<QColor> castPalette() const { return listOf(m_data.colors.castPalette); }
    // Opaque white, and the base of mutedText at 0.70 and hairline at 0.08. Changing it would
    // change both.
    [[nodiscard]] QColor light() const { return m_data.colors.light; }
    [[nodiscard]] QColor dark() const { return m_data.colors.dark; }
    [[nodiscard]] QColor glassPanel() const { return m_data.colors.glassPanel; }
    [[nodiscard]] QColor backdropOrbIndigo() const { return m_data.colors.backdropOrbIndigo; }
    [[nodiscard]] QColor sheetSurface() const { return m_data.colors.sheetSurface; }
    [[nodiscard]] QColor menuSurface() const { return m_data.colors.menuSurface; }
    [[nodiscard]] QColor playerSnackBar() const { return m_data.colors.playerSnackBar; }
    [[nodiscard]] QColor alert() const { return m_data.colors.alert; }
    [[nodiscard]] QColor ratingStar() const { return m_data.colors.ratingStar; }
    // Carries its own opacity of 0.75 in the stored value, unlike the opaque colours around it.
    [[nodiscard]] QColor videoErrorBorder() const { return m_data.colors.videoErrorBorder; }
    [[nodiscard]] QColor mutedText() const { return m_data.colors.mutedText(); }
    [[nodiscard]] QColor hairline() const { return m_data.colors.hairline(); }
    [[nodiscard]] QColor softOutline() const { return m_data.colors.softOutline(); }
    // A theme colour at an opacity (0..1, replacing its own): `Theme.alpha(Theme.primary, 0.3)`.
    [[nodiscard]] Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const
    {
        // Out-of-range opacities are clamped: 1.5 gives an opaque colour and -0.2 a fully
        // transparent one. The opacity replaces the old one and is not multiplied with it, so
        // card, which has 0.88, comes out at 0.5 when 0.5 is asked for.
        return ThemeColors::withAlpha(color, std::clamp(opacity, 0.0, 1.0));
    }
    // The fifteen font getters differ in role alone. In the TV interface at scale 1 this one is 57
    // x 1.16 = 66.12, rounded to 66 pixels; in the mobile interface it is 57.
    [[nodiscard]] QFont displayLarge() const { return font(TextStyleRole::DisplayLarge); }
    [[nodiscard]] QFont displayMedium() const { return font(TextStyleRole::DisplayMedium); }
    [[nodiscard]] QFont displaySmall() const { return font(TextStyleRole::DisplaySmall); }
    // The headline sizes 32, 28 and 24 become 37, 32 and 28 pixels in the TV interface at scale 1.
    [[nodiscard]] QFont headlineLarge() const { return font(TextStyleRole::HeadlineLarge); }
    [[nodiscard]] QFont headlineMedium() const { return font(TextStyleRole::HeadlineMedium); }
    [[nodiscard]] QFont headlineSmall() const { return font(TextStyleRole::HeadlineSmall); }
    [[nodiscard]] QFont titleLarge() const { return font(TextStyleRole::TitleLarge); }
    // Has bodyLarge's size of 16 but weight 500 instead of 400, so the two differ in weight and
    // not in height.
    [[nodiscard]] QFont titleMedium() const { return font(TextStyleRole::TitleMedium); }
    [[nodiscard]] QFont titleSmall() const { return font(TextStyleRole::TitleSmall); }
    // Shows the reach of the screen scale: 16 x 1.16 x 0.92 is about 17.08 and gives 17 pixels,
    // while at 1.08 it is about 20.04 and gives 20.
    [[nodiscard]] QFont bodyLarge() const { return font(TextStyleRole::BodyLarge); }
    [[nodiscard]] QFont bodyMedium() const { return font(TextStyleRole::BodyMedium); }
    [[nodiscard]] QFont bodySmall() const { return font(TextStyleRole::BodySmall); }
    // Same size and weight as titleSmall, 14 and 500, yet a separate role that can be changed
    // alone.
    [[nodiscard]] QFont labelLarge() const { return font(TextStyleRole::LabelLarge); }
    [[nodiscard]] QFont labelMedium() const { return font(TextStyleRole::LabelMedium); }
    // The smallest text: 11 pixels in the mobile interface and 12.76, rounded to 13, in the TV
    // interface at scale 1.
    [[nodiscard]] QFont labelSmall() const { return font(TextStyleRole::LabelSmall); }
    // The measures from here on do not follow textScale; they change with the mode alone. The bar
    // is 72 high in the TV interface and 56 in the mobile one, whatever the screen height.
    [[nodiscard]] qreal appBarHeight() const { return m_data.appBarHeight; }
    [[nodiscard]] qreal cardRadius() const { return m_data.cardRadius; }
    // A minimum, not a fixed height: a control with larger content has to be allowed to grow.
    // Filled, elevated and outlined buttons share these four button values.
    [[nodiscard]] qreal buttonHeight() const { return m_data.button.minHeight; }
    [[nodiscard]] qreal buttonPaddingH() const { return m_data.button.padding.horizontal; }
    [[nodiscard]] qreal buttonPaddingV() const { return m_data.button.padding.vertical; }
    [[nodiscard]] qreal buttonRadius() const { return m_data.button.radius; }
    // Lower than the other buttons, 52 against 60 in the TV interface and 40 against 48 in the
    // mobile one, with smaller padding but the same corner radius.
    [[nodiscard]] qreal textButtonHeight() const { return m_data.textButton.minHeight; }
    [[nodiscard]] qreal textButtonPaddingH() const { return m_data.textButton.padding.horizontal; }
    [[nodiscard]] qreal textButtonPaddingV() const { return m_data.textButton.padding.vertical; }
    [[nodiscard]] qreal textButtonRadius() const { return m_data.textButton.radius; }
    // A bare opacity, 0.48 or 0.34, with no colour attached; alpha() can apply it to one.
    [[nodiscard]] qreal textFieldFillOpacity() const { return m_data.textFieldFillOpacity; }
    [[nodiscard]] qreal textFieldRadius() const { return m_data.textFieldRadius; }
    [[nodiscard]] qreal textFieldPadding() const { return m_data.textFieldPadding; }
    // 2.4 in the TV interface, so it must stay a fractional type. The general focusBorderWidth is
    // separate and is 2 in both modes.
    [[nodiscard]] qreal textFieldFocusedBorderWidth() const { return m_data.textFieldFocusedBorderWidth; }
    [[nodiscard]] qreal listTileRadius() const { return m_data.listTileRadius; }
    [[nodiscard]] qreal listTileMinVerticalPadding() const { return m_data.listTileMinVerticalPadding; }
    // A minimum that includes the padding if that is applied above and below: 76 - 2 x 12 leaves
    // 52 for content in the TV interface, and 64 - 2 x 8 leaves 48 in the mobile one.
    [[nodiscard]] qreal listTileMinHeight() const { return m_data.listTileMinHeight; }
    [[nodiscard]] qreal navigationBarHeight() const { return m_data.navigationBarHeight; }
    [[nodiscard]] qreal navigationBarIconSize() const { return m_data.navigationBarIconSize; }
    // The chip's inset is split in two because QML reads plain numbers here; the pair is 12 and 10
    // in the TV interface, 8 and 6 in the mobile one.
    [[nodiscard]] qreal chipPaddingH() const { return m_data.chipPadding.horizontal; }
    [[nodiscard]] qreal chipPaddingV() const { return m_data.chipPadding.vertical; }
    [[nodiscard]] qreal dialogRadius() const { return m_data.dialogRadius; }
    [[nodiscard]] qreal bottomSheetRadius() const { return m_data.bottomSheetRadius; }
    // 16 in both modes, as is the focus width of 2: the theme builder does not assign either, so
    // the defaults in AppThemeData hold. A value per mode would have to be set in the builder.
    [[nodiscard]] qreal snackBarRadius() const { return m_data.snackBarRadius; }
    [[nodiscard]] qreal focusBorderWidth() const { return m_data.focusBorderWidth; }

signals:
    // Shared by all properties, so one emission makes QML read again whatever its bindings use. It
    // is sent after m_data has been replaced, and handlers therefore see the new theme.
    void themeChanged();

private:
    // Takes the wanted mode as an argument because m_data still holds the old one, which is needed
    // for the comparison. The height is read from m_screenHeight, so it must be stored before the
    // call.
    void rebuild(bool tvMode);
    // Turns a fixed-size array into the list type that QML can index; the size N is deduced, so
    // arrays of three, four and six colours share this code.
    template <std::size_t N>
    static QList<QColor> listOf(const std::array<QColor, N> &colors)
    {
        // The braces select the list's constructor from a pair of iterators and copy the colours
        // in order.
        return {colors.begin(), colors.end()};
    }

    // Until a height above 0 arrives the text scale is 1, in the TV interface too.
    qreal m_screenHeight = 0;
    // Starts as the TV theme at scale 1, so the getters return usable values before QML sets
    // anything. Setting the TV mode first therefore changes nothing, while setting the mobile mode
    // causes a rebuild and a signal.
    AppThemeData m_data = buildRudidivadozTheme(true);
};
