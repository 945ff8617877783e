#pragma once

#include <QString>

// Trim that also strips U+FEFF (byte-order marks survive QString::trimmed).
[[nodiscard]] QString trimText(const QString &text);
// Locale-free lower-casing (Unicode default case mapping).
[[nodiscard]] QString lowerText(const QString &text);
