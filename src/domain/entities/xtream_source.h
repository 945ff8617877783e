#pragma once

#include <QString>
#include <optional>

// Where the active credentials came from; stored as the value's name.
enum class XtreamSource { manual, managed };

[[nodiscard]] QString xtreamSourceName(XtreamSource source);
// "manual" or "managed" (exact); anything else gives none.
[[nodiscard]] std::optional<XtreamSource> xtreamSourceFromName(const QString &name);
