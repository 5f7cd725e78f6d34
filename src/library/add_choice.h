#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace wordlark {

// Files picked on this computer, to be imported.
struct AddFiles {
    QStringList paths;
};

// A web link to a puzzle file or an archive, trimmed.
struct AddLink {
    QString link;
};

// What the add-puzzles dialog hands back.
using AddChoice = std::variant<AddFiles, AddLink>;

// The link the user typed, trimmed, when it is a full http or https address
// with a host; nothing otherwise.
std::optional<AddLink> webLink(const QString &text);

} // namespace wordlark
