#pragma once

#include "puzzle/puz_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wordlark {

// Turns a puzzle into a printable PDF on US Letter pages.
class PuzRenderer {
public:
    // The PDF's bytes. `dateLabel` is printed beside the title when given.
    // Throws Error when the printout cannot be made. Needs a QGuiApplication.
    static QByteArray render(const PuzFile &puzzle, const std::optional<QString> &dateLabel);
};

} // namespace wordlark
