#pragma once

// Diagnostic lines: "[Tag] message" on the debug console. No log file, no levels.
//
//     logDebug(u"LiveTvController", QStringLiteral("select channel ") + id);
//
// (Qt 6.4 has no operator+ for a u"..." literal and a QString: start with QStringLiteral.)
//
// Every line goes through maskCredentials(), so a URL or error text in a message never prints a
// user name, password or token; still mask values on their own where a message is built for
// anything else than the log.

#include <QString>
#include <QStringView>

// The line as written: "[" + tag + "] " + masked message.
[[nodiscard]] QString formatLogLine(QStringView tag, QStringView message);
void logDebug(QStringView tag, QStringView message);
