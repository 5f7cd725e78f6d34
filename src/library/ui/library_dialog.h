#pragma once

#include "app/ui/dialog_frame.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wordlark {

// Asks for the puzzles folder, creating it when it is missing. On the first
// run it has no Cancel and cannot be dismissed. Folders come from
// filePickers().pickFolder.
class LibraryDialog : public DialogFrame {
    Q_OBJECT
public:
    LibraryDialog(QWidget *parent, const QString &initialPath, bool firstRun);

    // The chosen folder's absolute path once accepted.
    const std::optional<QString> &chosenPath() const { return m_chosen; }

    // Opens the folder picker, starting at the folder in the field when it exists.
    void browse();
    // Takes the folder in the field, creating it when needed; stays open on failure.
    void acceptFolder();

    QLineEdit *pathField() const { return m_path; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *useButton() const { return m_use; }
    QString errorText() const;

    // On the first run only choosing a folder, or the window's close button, ends it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_firstRun;
    QLineEdit *m_path;
    QPushButton *m_browse;
    QLabel *m_error;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_use;
    std::optional<QString> m_chosen;
};

// Shows the library-folder dialog modally, pre-filled with `initialPath`; gives
// the chosen folder's absolute path, or nothing.
std::optional<QString> askLibraryFolder(QWidget *parent, const QString &initialPath, bool firstRun);

} // namespace wordlark
