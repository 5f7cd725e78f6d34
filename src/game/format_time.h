#pragma once

#include <QString>

namespace wordlark {

// Elapsed time as M:SS, or H:MM:SS from one hour on (7:05, 1:02:09).
QString formatTime(int seconds);

} // namespace wordlark
