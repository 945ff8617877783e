/*
 * Keeps the theme values in step with two inputs, the interface mode and the window height. A
 * changed input leads to rebuild, which swaps in a new theme and signals once, or returns when
 * mode and scale are what they were. QML and C++ callers are handed the same object.
 */
#include "presentation/theme/theme_singleton.h"

#include "presentation/utils/screen_layout.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <cmath>

ThemeSingleton::ThemeSingleton(QObject *parent)
    : QObject(parent)
{}

ThemeSingleton &ThemeSingleton::instance()
{
    static ThemeSingleton *theme = new ThemeSingleton(nullptr); // lives as long as the process
    return *theme;
}

ThemeSingleton *ThemeSingleton::create(QQmlEngine *, QJSEngine *)
{
    ThemeSingleton *theme = &instance();
    // Without this the engine could take ownership of the shared static object and delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void ThemeSingleton::setTvMode(bool tvMode)
{
    if (m_data.tvMode == tvMode)
        return;
    rebuild(tvMode);
}

void ThemeSingleton::setScreenHeight(qreal height)
{
    if (m_screenHeight == height)
        return;
    m_screenHeight = height;
    rebuild(m_data.tvMode);
}

void ThemeSingleton::rebuild(bool tvMode)
{
    const double scale = tvMode && m_screenHeight > 0 ? standardizedTvTextScale(m_screenHeight) : 1.0;
    // Mode and scale are the build's two inputs, so equal values would give an equal theme. A new
    // height in the mobile interface stops here, since the scale stays 1.
    if (tvMode == m_data.tvMode && scale == m_data.screenTextScale)
        return;
    m_data = buildRudidivadozTheme(tvMode, scale);
    emit themeChanged();
}

QFont ThemeSingleton::font(TextStyleRole role) const
{
    const ThemeTextStyle &style = m_data.textTheme.style(role);
    QFont font;
    if (style.fontSize)
        font.setPixelSize(std::max(1, int(std::lround(*style.fontSize))));
    font.setWeight(QFont::Weight(style.weight));
    return font;
}

#include "moc_theme_singleton.cpp"
