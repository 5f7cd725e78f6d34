/*
 * Splits seconds into clock units and pads all but the leading one; a negative count shows as
 * 0:00.
 */
#include "game/format_time.h"

#include <algorithm>

namespace wordlark {

QString formatTime(int seconds) {
    seconds = std::max(seconds, 0);
    const int h = seconds / 3600;
    // 3725 leaves 125 seconds past the hour, so 2 minutes: 1:02:05.
    const int m = (seconds % 3600) / 60;
    const int s = seconds % 60;
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (h == 0)
        return QString::number(m) + QLatin1Char(':') + twoDigits(s);
    return QString::number(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

} // namespace wordlark
