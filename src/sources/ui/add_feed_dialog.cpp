/*
 * Asks for a feed address and closes with a source only once the feed has been read and found to
 * hold puzzle links. The button and the Return key both lead to submit(), which locks the
 * controls, waits for probeFeed and then either shows an error for another try or stores the
 * source and accepts. ask() runs the dialog modally and takes its result from source().
 */
#include "sources/ui/add_feed_dialog.h"

#include "app/ui/busy_indicator.h"
#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "library/ui/library_dialog_pieces.h"
#include "sources/source_fetcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace wordlark {

AddFeedDialog::AddFeedDialog(QWidget *parent) : DialogFrame(parent, QStringLiteral("Add a puzzle feed")) {
    fitDialogWidth(this, kWidth);
    addMessage(QStringLiteral("Paste the address of an RSS or Atom feed that links to .puz or .ipuz files."));
    m_field = makeIconField(icons::kLink, this);
    m_field->setPlaceholderText(QStringLiteral("https://example.com/puzzles/feed.xml"));
    m_field->setAccessibleName(QStringLiteral("Feed address"));
    content()->addWidget(m_field);
    m_error = makeErrorLine(this);
    m_error->setTextFormat(Qt::PlainText);
    content()->addWidget(m_error);

    m_cancel = addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    m_add = addAction(QStringLiteral("Add"), ActionKind::Filled, [this] { submit(); });
    // Fixes the width while the button still says "Add"; setBusy empties the text, and the button
    // could shrink around the spinner otherwise.
    m_add->setMinimumWidth(m_add->sizeHint().width());
    m_spinner = new BusyIndicator(20, m_add);
    m_spinner->setColor(currentTheme().scheme.onSurfaceVariant);
    auto *inside = new QHBoxLayout(m_add);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->hide();
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    m_field->setFocus();
}

std::optional<PuzzleSource> AddFeedDialog::ask(QWidget *parent) {
    return askModally(new AddFeedDialog(parent), [](AddFeedDialog &dialog) { return dialog.source(); });
}

QString AddFeedDialog::errorText() const {
    // isHidden asks about the line itself, so the text is given even while the dialog is not on
    // screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AddFeedDialog::setBusy(bool busy) {
    m_busy = busy;
    m_field->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_add->setEnabled(!busy);
    m_add->setText(busy ? QString() : QStringLiteral("Add"));
    m_spinner->setVisible(busy);
}

QCoro::Task<> AddFeedDialog::submit() {
    // A second press of Return during the wait must not start another probe.
    if (m_busy)
        co_return;
    // The dialog may be destroyed during the wait. The locals live in the coroutine's frame and
    // survive that, but no member may be touched until `self` has been tested.
    QPointer<AddFeedDialog> self(this);
    setBusy(true);
    setErrorLine(m_error, QString());
    std::optional<std::pair<PuzzleSource, int>> probed;
    QString failure;
    try {
        QCoro::Task<std::pair<PuzzleSource, int>> probe = probeFeed(m_field->text());
        probed = co_await probe;
    } catch (const UserError &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = QStringLiteral("Couldn't read that feed.");
    }
    if (!self)
        co_return;
    // A feed that reads well but has no puzzle links counts as a failure, so its source is not
    // stored.
    if (probed && probed->second == 0)
        failure = QStringLiteral("That feed has no .puz or .ipuz links right now. Check the address, or try "
                                 "again when it has a puzzle.");
    // Comes before setFocus below, because Qt gives no focus to a disabled field.
    setBusy(false);
    if (!failure.isEmpty()) {
        setErrorLine(m_error, failure);
        m_field->setFocus();
        co_return;
    }
    // Stored before accept(), so that the source is in place when the dialog reports success.
    m_source = probed->first;
    accept();
}

} // namespace wordlark

#include "moc_add_feed_dialog.cpp"
