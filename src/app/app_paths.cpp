/*
 * Works out the program's folders from environment variables, with the current directory or the
 * running program's folder standing in when one is unset. The default puzzle folder is found by
 * trying the one under appHome() first and really writing to it, then falling back to the per-user
 * folder. Every environment lookup goes through env(), which keeps unset apart from set but empty.
 */
#include "app/app_paths.h"

#include "base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace wordlark {

std::optional<QString> env(const char *name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

namespace {

QString nonEmptyEnv(const char *name) {
    return env(name).value_or(QString());
}

} // namespace

QString applicationFolder() {
#if defined(Q_OS_WIN)
    const QString profile = env("USERPROFILE").value_or(QDir::currentPath());
    return joinPath(profile, QStringLiteral("Saved Games"), QStringLiteral("Wordlark"));
#elif defined(Q_OS_MACOS)
    const QString home = env("HOME").value_or(QDir::currentPath());
    return joinPath(home, QStringLiteral("Library"), QStringLiteral("Application Support"),
                    QStringLiteral("Wordlark"));
#else
    const QString dataHome = nonEmptyEnv("XDG_DATA_HOME");
    // An unset variable arrives here as an empty string, which is not absolute, so unset, empty
    // and relative values alike go on to the $HOME path below.
    if (QDir::isAbsolutePath(dataHome))
        return joinPath(dataHome, QStringLiteral("wordlark"));
    const QString home = env("HOME").value_or(QDir::currentPath());
    return joinPath(home, QStringLiteral(".local"), QStringLiteral("share"), QStringLiteral("wordlark"));
#endif
}

std::optional<QString> systemUserName() {
#if defined(Q_OS_WIN)
    return env("USERNAME");
#else
    return env("USER");
#endif
}

QString appHome() {
    const QString home = nonEmptyEnv("WORDLARK_HOME");
    if (!home.isEmpty())
        return home;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString defaultLibraryPath() {
    const QString fallback = joinPath(applicationFolder(), QStringLiteral("puzzles"));
    const QString candidate = joinPath(appHome(), QStringLiteral("puzzles"));
    if (!QDir().mkpath(candidate))
        return fallback;
    QFile probe(joinPath(candidate, QStringLiteral(".wordlark-write-test")));
    // mkpath() also succeeds for an existing read-only folder, so only a real write proves access.
    // flush() pushes the two bytes out of QFile's buffer, so a full disk shows up here.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate) || probe.write("ok") != 2 || !probe.flush())
        return fallback;
    probe.close();
    if (!probe.remove())
        return fallback;
    return candidate;
}

} // namespace wordlark
