#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The interface mode: the TV interface (remote control, D-pad focus, large type) or the mobile
// interface (touch). QML sees it as AppUiMode.Tv / AppUiMode.Mobile.
namespace AppUiModes {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppUiMode)

enum class AppUiMode { Tv, Mobile };
Q_ENUM_NS(AppUiMode)
} // namespace AppUiModes

using AppUiMode = AppUiModes::AppUiMode;

// "tv" or "mobile": what the interface-mode store keeps.
[[nodiscard]] QString appUiModeCode(AppUiMode mode);
// Exactly "tv" or "mobile" (no trimming, no case folding); anything else is none.
[[nodiscard]] std::optional<AppUiMode> appUiModeFromCode(const std::optional<QString> &code);
