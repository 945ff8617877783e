/*
 * Formats a duration as clock text with fractions of a second cut off: 59.9 s becomes 00:59 and
 * 3725 s becomes 01:02:05.
 */
#include "presentation/screens/player/widgets/player_time_formatter.h"

#include <algorithm>

QString PlayerTimeFormatter::formatDuration(std::chrono::microseconds duration)
{
    const qint64 s =
        std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(duration).count(), 0, maxSeconds);
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 sec = s % 60;
    // Pads to two digits but never shortens, so the upper limit reads 2400:00:00.
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h == 0)
        return two(m) + QLatin1Char(':') + two(sec);
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
}
