#pragma once

#include <QString>

#include <optional>

namespace wordlark {

// The value of an environment variable, or nothing when it is not set.
std::optional<QString> env(const char *name);

// The folder of the application's own state (settings, sources, progress).
// Windows: %USERPROFILE%\Saved Games\Wordlark. Linux: $XDG_DATA_HOME/wordlark,
// else $HOME/.local/share/wordlark. macOS: $HOME/Library/Application Support/Wordlark.
// The current directory stands in for an unset profile folder.
QString applicationFolder();

// The operating system's user name (USERNAME on Windows, USER elsewhere).
std::optional<QString> systemUserName();

// WORDLARK_HOME when set and not empty, else the folder of the running program.
QString appHome();

// appHome()/puzzles when it can be written (created as a side effect), else
// the application folder's "puzzles".
QString defaultLibraryPath();

} // namespace wordlark
