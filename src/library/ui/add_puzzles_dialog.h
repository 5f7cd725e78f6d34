#pragma once

#include "app/ui/dialog_frame.h"
#include "library/add_choice.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wordlark {

// Collects puzzle files from this computer or a web link; importing them is the
// caller's job. Files come from filePickers().openPuzzleFiles.
class AddPuzzlesDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit AddPuzzlesDialog(QWidget *parent);

    // What the dialog closed with; nothing after Cancel or Escape.
    const std::optional<AddChoice> &choice() const { return m_choice; }

    // Opens the file picker; closes with the files when some were picked.
    void chooseFiles();
    // Closes with the link when it is a full web link, else shows why not.
    void submitLink();

    QLineEdit *linkField() const { return m_link; }
    QPushButton *chooseFilesButton() const { return m_chooseFiles; }
    QPushButton *addButton() const { return m_add; }
    // The error under the link field ("" when none is shown).
    QString errorText() const;

private:
    QLineEdit *m_link;
    QPushButton *m_chooseFiles;
    QPushButton *m_add;
    QLabel *m_error;
    std::optional<AddChoice> m_choice;
};

// Shows the add-puzzles dialog modally and gives the user's choice, or nothing.
std::optional<AddChoice> askAddPuzzles(QWidget *parent);

} // namespace wordlark
