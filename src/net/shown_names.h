#pragma once

#include "app/settings.h"

#include <QString>
#include <QStringList>

namespace wordlark {

// Whether other players appear by their initials (streamer mode, or names
// switched off).
bool showsInitials(const Settings &settings);

// The name as this user wants other players shown.
QString shownName(const Settings &settings, const QString &name);

// The text with every player's name replaced by its initials when names are
// hidden. `playerNames` are the names of everyone in the session.
QString shownText(const Settings &settings, const QString &text, const QStringList &playerNames);

} // namespace wordlark
