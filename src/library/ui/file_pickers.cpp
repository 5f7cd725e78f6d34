/*
 * Wraps the system's file dialogs in replaceable functions, held in one shared set that the rest
 * of the program reaches by reference.
 */
#include "library/ui/file_pickers.h"

#include <QFileDialog>

namespace wordlark {

FilePickers FilePickers::platform() {
    FilePickers pickers;
    pickers.openPuzzleFiles = [](QWidget *parent) {
        return QFileDialog::getOpenFileNames(
            parent, QStringLiteral("Add puzzles"), QString(),
            QStringLiteral("Puzzles and archives (*.puz *.ipuz *.jpz *.pdf *.zip)"));
    };
    pickers.pickFolder = [](QWidget *parent, const QString &startFolder) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Puzzles folder"), startFolder);
    };
    return pickers;
}

FilePickers &filePickers() {
    // Built on the first call and kept. The reference is mutable, so an assignment through it
    // changes what later callers get.
    static FilePickers pickers = FilePickers::platform();
    return pickers;
}

} // namespace wordlark
