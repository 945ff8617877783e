/*
 * Converts the interface mode to its stored code and back; the two functions must agree on the
 * spelling, since reading compares exactly.
 */
#include "presentation/models/app_ui_mode.h"

QString appUiModeCode(AppUiMode mode)
{
    return mode == AppUiMode::Tv ? QStringLiteral("tv") : QStringLiteral("mobile");
}

std::optional<AppUiMode> appUiModeFromCode(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    if (*code == QLatin1String("tv"))
        return AppUiMode::Tv;
    if (*code == QLatin1String("mobile"))
        return AppUiMode::Mobile;
    return std::nullopt;
}

#include "moc_app_ui_mode.cpp"
