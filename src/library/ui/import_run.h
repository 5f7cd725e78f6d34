#pragma once

#include "app/ui/dialog_frame.h"
#include "library/puzzle_import.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wordlark {

// One import: given the library folder and a passphrase (none at first), it
// imports and gives the outcome. It may run several times in one import run,
// once per passphrase tried, so it works out the library's known keys afresh
// and carries on where the last attempt stopped (see ImportSoFar).
using ImportAction =
    std::function<QCoro::Task<ImportResult>(QString libraryPath, std::optional<QString> passphrase)>;

// The keys of the puzzles the library holds now.
using KnownKeys = std::function<QSet<QString>()>;

// The import's progress: an indicator and a label; it cannot be dismissed. Given
// the run's progress, the label counts the files done once there are several,
// and "Cancel" stops the run after the file at hand.
class ImportProgressDialog : public DialogFrame {
    Q_OBJECT
public:
    ImportProgressDialog(QWidget *parent, const QString &label,
                         std::shared_ptr<ImportProgress> progress = {});

    QString label() const;
    QPushButton *cancelButton() const { return m_cancel; }
    void reject() override {}

private:
    void showProgress();

    QString m_text;
    class QLabel *m_label;
    std::shared_ptr<ImportProgress> m_progress;
    QPushButton *m_cancel = nullptr;
};

// Runs an import over the window of `context`: shows its progress, asks for a
// passphrase when an archive needs one (and runs the action again with it),
// rescans when puzzles were added, and sums the outcome up in a notice ("Details"
// lists the skipped files). Failures become notices; nothing is thrown. Does
// nothing without a library folder, and nothing visible once `context` is gone.
QCoro::Task<> runImport(QWidget *context, QString libraryPath, QString label, ImportAction action,
                        std::function<void()> rescan, std::shared_ptr<ImportProgress> progress = {});

// Asks what to add (files or a link, see askAddPuzzles) and imports it.
QCoro::Task<> pickFiles(QWidget *context, QString libraryPath, KnownKeys knownKeys,
                        std::function<void()> rescan);

// Imports files dropped on the window.
QCoro::Task<> addFiles(QWidget *context, QString libraryPath, QStringList paths, KnownKeys knownKeys,
                       std::function<void()> rescan);

} // namespace wordlark
