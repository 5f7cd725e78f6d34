#pragma once

#include "app/ui/dialog_frame.h"
#include "library/puzzle_import.h"

class QLabel;

namespace wordlark {

// The files an import left out, one line each, in a scrolling list.
class SkippedDialog : public DialogFrame {
    Q_OBJECT
public:
    SkippedDialog(QWidget *parent, const ImportResult &result);

    // The lines shown, in order.
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Opens the skipped-files dialog over the window of `context` without waiting
// for it; it deletes itself when closed.
void showSkipped(QWidget *context, const ImportResult &result);

} // namespace wordlark
