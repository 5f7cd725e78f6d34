/*
 * Runs puzzle imports on behalf of a widget as coroutines and reports how they end. pickFiles and
 * addFiles wrap their sources in an ImportAction for runImport, which calls it through attempt
 * behind a progress dialog and goes round again while a passphrase is asked for. The action and
 * the dialog share one ImportProgress: the dialog polls its counters and sets its cancel flag.
 * Awaits and modal dialogs let other events run, so the widget is held in a QPointer and tested
 * again before its next use.
 */
#include "library/ui/import_run.h"

#include "app/ui/busy_indicator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "archive/aes_zip.h"
#include "base/errors.h"
#include "library/ui/add_puzzles_dialog.h"
#include "library/ui/library_dialog_pieces.h"
#include "library/ui/password_dialog.h"
#include "library/ui/skipped_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace wordlark {

namespace {

QString addingLabel() {
    return QString::fromUtf8("Adding puzzles\u2026");
}

// How one run of the action ended.
struct Outcome {
    // Set only when the action ran to its end. Each handler in attempt fills just one of the other
    // fields, so at most one ending is recorded.
    std::optional<ImportResult> result;
    bool passphraseNeeded = false;
    bool passphraseWrong = false;
    QString message;
};

// Turns exceptions into an Outcome, so that runImport can branch on plain values. The parameters
// are taken by value because they then live in the coroutine's frame; references could dangle once
// it suspends.
QCoro::Task<Outcome> attempt(ImportAction action, QString libraryPath, std::optional<QString> passphrase) {
    Outcome outcome;
    try {
        // The call itself belongs inside the try too: an action may throw before it has handed
        // back a task.
        QCoro::Task<ImportResult> run = action(libraryPath, passphrase);
        outcome.result = co_await run;
    } catch (const ZipPasswordNeeded &) {
        outcome.passphraseNeeded = true;
    } catch (const ZipPasswordWrong &) {
        outcome.passphraseWrong = true;
    } catch (const UserError &error) {
        outcome.message = error.message();
    } catch (...) {
        outcome.message = QString::fromUtf8("Something went wrong while adding puzzles.");
    }
    co_return outcome;
}

void showSummary(QWidget *context, const ImportResult &result) {
    Notice notice;
    notice.text = importSummary(result);
    if (!result.skipped.isEmpty()) {
        notice.actionLabel = QString::fromUtf8("Details");
        // The action can be triggered long after this call, so it keeps its own copy of the result
        // and a pointer that turns null with the widget.
        QPointer<QWidget> guard(context);
        notice.action = [guard, result] {
            if (guard)
                showSkipped(guard, result);
        };
        notice.staysUntilDismissed = true;
    }
    showNotice(context, std::move(notice));
}

} // namespace

ImportProgressDialog::ImportProgressDialog(QWidget *parent, const QString &label,
                                           std::shared_ptr<ImportProgress> progress)
    : DialogFrame(parent, QString()), m_text(label), m_label(new PlainLabel(label, this)),
      m_progress(std::move(progress)) {
    setObjectName(QString::fromUtf8("importProgressDialog"));
    setPlainWindowTitle(this, label);
    setDismissible(false);
    fitDialogWidth(this, 360);
    // No title and no actions: even margins around the indicator and the label.
    layout()->setContentsMargins(28, 28, 28, 6);
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(new BusyIndicator(36, this));
    m_label->setFont(uiFont(16));
    row->addWidget(m_label, 1);
    content()->addLayout(row);
    // Without shared progress there is nothing to count or to stop: no timer runs and
    // cancelButton() stays null.
    if (!m_progress)
        return;
    m_cancel = addAction(QString::fromUtf8("Cancel"), ActionKind::Text);
    // Stops the run rather than closing the dialog: the run closes it when it ends.
    m_cancel->disconnect(this);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Only raises the flag. The button is disabled because a second click could add nothing
        // while the run winds down.
        m_progress->cancelled = true;
        m_cancel->setEnabled(false);
    });
    // Polls the shared counters ten times a second. The timer is a child of the dialog, so it ends
    // with it.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ImportProgressDialog::showProgress);
    timer->start(100);
}

QString ImportProgressDialog::label() const {
    return m_label->text();
}

void ImportProgressDialog::showProgress() {
    // Read once, so the cap and the printed total agree. With 3 of 12 done, " 3 of 12" follows
    // m_text; appending to the label's own text instead would pile up counts at each tick. A total
    // of 0 or 1 leaves the plain label.
    const int total = m_progress->total;
    if (total > 1)
        m_label->setText(m_text +
                         QStringLiteral(" %1 of %2").arg(std::min(int(m_progress->done), total)).arg(total));
}

QCoro::Task<> runImport(QWidget *context, QString libraryPath, QString label, ImportAction action,
                        std::function<void()> rescan, std::shared_ptr<ImportProgress> progress) {
    const QPointer<QWidget> screen(context);
    if (libraryPath.isEmpty() || !screen)
        co_return;
    std::optional<QString> passphrase;
    QString passphraseError;
    // Each turn is one attempt. Only a passphrase that was entered leads to another turn; the
    // other endings return.
    while (true) {
        // The window owns the dialog too, and may take it down with it meanwhile.
        if (progress) {
            // Reset before the new dialog starts polling, or it would show the counts of the
            // previous attempt.
            progress->done = 0;
            progress->total = 0;
        }
        QPointer<ImportProgressDialog> dialog = new ImportProgressDialog(screen->window(), label, progress);
        dialog->show();
        QCoro::Task<Outcome> running = attempt(action, libraryPath, passphrase);
        const Outcome outcome = co_await running;
        // The pointer is null when the window has already deleted the dialog, and deleting null
        // does nothing. This comes before the next dialog or notice, so the two never overlap.
        delete dialog.data();
        if (!screen)
            co_return;

        if (outcome.passphraseNeeded || outcome.passphraseWrong) {
            if (outcome.passphraseWrong)
                passphraseError =
                    QString::fromUtf8("That passphrase didn't open it. Check it and try again.");
            // On a first request the error text is still empty. The question is modal, so the
            // screen may be gone when it returns.
            passphrase = askPassphrase(screen->window(), passphraseError);
            if (!passphrase || !screen)
                co_return;
            continue;
        }
        if (!outcome.result) {
            showNotice(screen, outcome.message);
            co_return;
        }
        // Calling an empty std::function would throw, hence the second test. The callback may also
        // take the screen down, so that is checked again before the summary.
        if (outcome.result->added > 0 && rescan)
            rescan();
        if (screen)
            showSummary(screen, *outcome.result);
        co_return;
    }
}

QCoro::Task<> pickFiles(QWidget *context, QString libraryPath, KnownKeys knownKeys,
                        std::function<void()> rescan) {
    const QPointer<QWidget> screen(context);
    if (libraryPath.isEmpty() || !screen)
        co_return;
    const std::optional<AddChoice> choice = askAddPuzzles(screen->window());
    if (!choice || !screen)
        co_return;
    // Both objects are shared by all attempts of this run. The same progress must go to the action
    // and to runImport, otherwise the count and Cancel would not concern the running import.
    const auto progress = std::make_shared<ImportProgress>();
    const auto soFar = std::make_shared<ImportResult>();
    if (const auto *files = std::get_if<AddFiles>(&*choice)) {
        const QStringList paths = files->paths;
        // Captures by value because the action runs again for later attempts; the sources and the
        // known keys are worked out anew on each call.
        ImportAction action = [paths, knownKeys, soFar, progress](QString library,
                                                                  std::optional<QString> passphrase) {
            QList<ImportSource> sources;
            for (const QString &path : paths)
                sources.append(ImportSource::fromPath(path));
            return importSources(library, sources, knownKeys ? knownKeys() : QSet<QString>(), passphrase,
                                 soFar, progress);
        };
        QCoro::Task<> run = runImport(screen, libraryPath, addingLabel(), action, rescan, progress);
        co_await run;
    } else {
        const QString link = std::get<AddLink>(*choice).link;
        ImportAction action = [link, knownKeys, soFar, progress](QString library,
                                                                 std::optional<QString> passphrase) {
            return importUrl(library, link, knownKeys ? knownKeys() : QSet<QString>(), passphrase, soFar,
                             progress);
        };
        QCoro::Task<> run =
            runImport(screen, libraryPath, QString::fromUtf8("Downloading\u2026"), action, rescan, progress);
        co_await run;
    }
}

QCoro::Task<> addFiles(QWidget *context, QString libraryPath, QStringList paths, KnownKeys knownKeys,
                       std::function<void()> rescan) {
    // The folder and the widget are not checked here, as runImport does both before it uses
    // either.
    const auto progress = std::make_shared<ImportProgress>();
    const auto soFar = std::make_shared<ImportResult>();
    ImportAction action = [paths, knownKeys, soFar, progress](QString library,
                                                              std::optional<QString> passphrase) {
        return importPaths(library, paths, knownKeys ? knownKeys() : QSet<QString>(), passphrase, soFar,
                           progress);
    };
    QCoro::Task<> run = runImport(context, libraryPath, addingLabel(), action, rescan, progress);
    co_await run;
}

} // namespace wordlark

#include "moc_import_run.cpp"
