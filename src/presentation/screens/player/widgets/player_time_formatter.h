#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// The clock text of the players' positions and durations: MM:SS below an hour, HH:MM:SS from
// one hour on (hours padded to at least two digits). Whole seconds, clamped to 0..8,640,000.
class PlayerTimeFormatter {
public:
    static constexpr qint64 maxSeconds = 8640000;

    [[nodiscard]] static QString formatDuration(std::chrono::microseconds duration);
    [[nodiscard]] static QString formatMs(qint64 ms) { return formatDuration(std::chrono::milliseconds(ms)); }
};
