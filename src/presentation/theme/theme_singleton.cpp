#include "presentation/theme/theme_singleton.h"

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
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void ThemeSingleton::setTvMode(bool tvMode)
{
    if (m_data.tvMode == tvMode)
        return;
    m_data = buildRudidivadozTheme(tvMode);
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
