/*
 * Lays out two ways to add puzzles, a file picker and a link field, and turns whichever is used
 * into one stored choice. Both paths set m_choice and then accept the dialog, while a cancelled
 * picker or a rejected link leaves it open for another try. Cancel never touches m_choice, so the
 * caller reads an empty choice afterwards.
 */
#include "library/ui/add_puzzles_dialog.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"
#include "library/ui/file_pickers.h"
#include "library/ui/library_dialog_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace wordlark {

AddPuzzlesDialog::AddPuzzlesDialog(QWidget *parent)
    : DialogFrame(parent, QStringLiteral("Add puzzles"), icons::kLibraryAdd),
      m_link(makeIconField(icons::kLink, this)),
      m_chooseFiles(makeOutlinedButton(icons::kFolderOpen, QStringLiteral("Choose files…"), this)),
      m_add(new QPushButton(QStringLiteral("Add"), this)), m_error(makeErrorLine(this)) {
    setObjectName(QStringLiteral("addPuzzlesDialog"));
    fitDialogWidth(this, 500);

    QVBoxLayout *column = content();
    column->addWidget(makeSectionHeading(QStringLiteral("From this computer"), this));
    auto *filesRow = new QHBoxLayout;
    filesRow->addWidget(m_chooseFiles);
    filesRow->addStretch(1);
    column->addLayout(filesRow);
    column->addWidget(
        makeNote(QStringLiteral(".puz crosswords, .pdf printouts, or .zip archives of .puz files. "
                                "You can also drop files onto the library."),
                 this));
    column->addSpacing(6);

    column->addWidget(makeSectionHeading(QStringLiteral("From a web link"), this));
    m_link->setObjectName(QStringLiteral("linkField"));
    m_link->setPlaceholderText(QStringLiteral("https://example.com/crosswords/monday.puz"));
    m_link->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_add->setCursor(Qt::PointingHandCursor);
    // Return in the link field already reaches submitLink through returnPressed; as an
    // auto-default button, Add could be clicked by the same key press and submit twice.
    m_add->setAutoDefault(false);
    style::setVariant(m_add, "filled");
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(8);
    linkRow->addWidget(m_link, 1);
    linkRow->addWidget(m_add);
    column->addLayout(linkRow);
    column->addWidget(makeNote(QStringLiteral("The link has to lead straight to a .puz, .ipuz or .zip file. "
                                              "Only crossword files are taken from archives."),
                               this));
    column->addWidget(m_error);

    addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);

    connect(m_chooseFiles, &QPushButton::clicked, this, &AddPuzzlesDialog::chooseFiles);
    connect(m_add, &QPushButton::clicked, this, &AddPuzzlesDialog::submitLink);
    connect(m_link, &QLineEdit::returnPressed, this, &AddPuzzlesDialog::submitLink);
    m_link->setFocus();
}

QString AddPuzzlesDialog::errorText() const {
    // isVisibleTo(this) asks whether the line would show along with the dialog, so the answer is
    // right even while the dialog itself is hidden.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void AddPuzzlesDialog::chooseFiles() {
    // The picker runs its own event loop, in which this dialog can be deleted. The guard then
    // turns null and must be tested before any member is used.
    QPointer<AddPuzzlesDialog> guard(this);
    const QStringList paths = filePickers().openPuzzleFiles(this);
    // The picker is modal, but the dialog may have been closed under it.
    if (!guard || !isVisible() || paths.isEmpty())
        return;
    // Stored before accept(), so code that reacts to the closing dialog already finds the choice.
    m_choice = AddFiles{paths};
    accept();
}

void AddPuzzlesDialog::submitLink() {
    // An empty result means the text was not taken as a link; the dialog then stays open with the
    // text still in the field.
    const std::optional<AddLink> link = webLink(m_link->text());
    if (!link) {
        setErrorLine(m_error, QStringLiteral("Paste a full web link, starting with https://"));
        return;
    }
    m_choice = *link;
    accept();
}

std::optional<AddChoice> askAddPuzzles(QWidget *parent) {
    return askModally(new AddPuzzlesDialog(parent), [](AddPuzzlesDialog &dialog) { return dialog.choice(); });
}

} // namespace wordlark

#include "moc_add_puzzles_dialog.cpp"
