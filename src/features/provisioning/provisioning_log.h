#pragma once

#include <QString>
#include <QUrl>

// Helpers for the provisioning diagnostics. Server texts may be long or hold line breaks that
// would forge extra log lines; base URLs may carry user information.

// The text on one line (every line break and control character becomes a space), cut to 200
// characters.
[[nodiscard]] QString oneLineForLog(const QString &text);

// The URL without its user information.
[[nodiscard]] QString urlForLog(const QUrl &url);
[[nodiscard]] QString urlForLog(const QString &url);
