#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace wordlark {

// Asks for the code of a Local Wi-Fi game (up to 4 digits); nothing when
// cancelled. `hostName` is the host as this user sees names.
std::optional<QString> askGameCode(QWidget *parent, const QString &hostName);

} // namespace wordlark
