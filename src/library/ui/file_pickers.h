#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace wordlark {

// The platform's file and folder pickers, as the library dialogs use them.
// Both give nothing (an empty list or text) when cancelled.
struct FilePickers {
    // Several files of the "Puzzles and archives" group (.puz, .ipuz, .pdf, .zip).
    std::function<QStringList(QWidget *parent)> openPuzzleFiles;
    // One folder, starting in `startFolder` when it is not empty.
    std::function<QString(QWidget *parent, const QString &startFolder)> pickFolder;

    // The system's own file dialogs.
    static FilePickers platform();
};

// The pickers in use; tests replace them with fakes (and restore them after).
FilePickers &filePickers();

} // namespace wordlark
