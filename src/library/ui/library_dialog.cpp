#include "library/ui/library_dialog.h"

#include "app/ui/icons.h"
#include "app/ui/wordlark_logo.h"
#include "library/ui/file_pickers.h"
#include "library/ui/library_dialog_pieces.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace wordlark {

LibraryDialog::LibraryDialog(QWidget *parent, const QString &initialPath, bool firstRun)
    : DialogFrame(parent, firstRun ? QStringLiteral("Welcome to WORDLARK") : QStringLiteral("Puzzles folder"),
                  applicationIcon(), 48),
      m_firstRun(firstRun), m_path(makeIconField(icons::kFolder, this)),
      m_browse(makeOutlinedButton(icons::kFolderOpen, QStringLiteral("Browse…"), this)),
      m_error(makeErrorLine(this)) {
    setObjectName(QStringLiteral("libraryDialog"));
    fitDialogWidth(this, 520);
    // On the first run Escape does not close it, but the window's close button still
    // does (with no folder): otherwise the program could not be quit from here.
    setDismissible(!firstRun);
    setWindowFlag(Qt::WindowCloseButtonHint);

    addMessage(
        QStringLiteral("Point WORDLARK at the folder that holds your .puz and .pdf files. Subfolders are "
                       "included, and files you drop on the window are copied into it."));
    m_path->setObjectName(QStringLiteral("pathField"));
    m_path->setText(initialPath);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_path, 1);
    row->addWidget(m_browse);
    content()->addLayout(row);
    content()->addWidget(m_error);

    if (!firstRun)
        m_cancel = addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    m_use = addAction(QStringLiteral("Use this folder"), ActionKind::Filled, QDialog::Accepted);
    // The button checks the folder before closing, so it must not close on its own.
    m_use->disconnect(this);
    m_use->setDefault(false);
    connect(m_use, &QPushButton::clicked, this, &LibraryDialog::acceptFolder);
    connect(m_path, &QLineEdit::returnPressed, this, &LibraryDialog::acceptFolder);
    connect(m_browse, &QPushButton::clicked, this, &LibraryDialog::browse);
    m_path->setFocus();
}

QString LibraryDialog::errorText() const {
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void LibraryDialog::browse() {
    const QString written = m_path->text().trimmed();
    const QString start = !written.isEmpty() && QFileInfo(written).isDir() ? written : QString();
    QPointer<LibraryDialog> guard(this);
    const QString folder = filePickers().pickFolder(this, start);
    if (!guard || folder.isEmpty())
        return;
    m_path->setText(QDir::toNativeSeparators(folder));
}

void LibraryDialog::acceptFolder() {
    const QString written = m_path->text().trimmed();
    if (written.isEmpty())
        return;
    const QFileInfo info(written);
    // A file of that name is no folder, and mkpath would fail on it anyway.
    if (!info.isDir() && !QDir().mkpath(written)) {
        setErrorLine(m_error, QStringLiteral("That folder does not exist and could not be created."));
        return;
    }
    m_chosen = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(written).absoluteFilePath()));
    done(QDialog::Accepted);
}

void LibraryDialog::reject() {
    if (!m_firstRun)
        DialogFrame::reject();
}

void LibraryDialog::closeEvent(QCloseEvent *event) {
    // The window's close button ends it with no folder: the program can still be quit.
    event->accept();
    done(QDialog::Rejected);
}

std::optional<QString> askLibraryFolder(QWidget *parent, const QString &initialPath, bool firstRun) {
    return askModally(new LibraryDialog(parent, initialPath, firstRun),
                      [](LibraryDialog &dialog) { return dialog.chosenPath(); });
}

} // namespace wordlark

#include "moc_library_dialog.cpp"
