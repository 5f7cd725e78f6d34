/*
 * Builds the dialog that lists a puzzle's details as label and value rows, with the constructor's
 * note below them. makePuzzleInfo() assembles the whole dialog and returns it without running it;
 * showPuzzleInfo() passes that result on to be run modally. The two text helpers turn the live
 * Game into plain strings while the dialog is being built, so the progress and elapsed time in an
 * open dialog are a snapshot and do not move on.
 */
#include "game/ui/puzzle_info_dialog.h"

#include "app/ui/dialog_frame.h"
#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/format_time.h"
#include "game/game.h"
#include "game/solver_texts.h"
#include "game/ui/dialog_scroll.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace wordlark {

// The dimensions come from the puzzle file, width first, while the clue counts are the sizes of
// the game's own word lists.
QString puzzleSizeText(const Game &game) {
    const PuzFile &puz = game.puz();
    return QString::number(puz.width()) + QStringLiteral(" \u00D7 ") + QString::number(puz.height()) +
           QStringLiteral(", ") + QString::number(game.acrossWords().size()) +
           QStringLiteral(" across and ") + QString::number(game.downWords().size()) +
           QStringLiteral(" down");
}

QString puzzleProgressText(const Game &game) {
    QString text = solver_texts::percent(game.progress()) + QStringLiteral(" filled \u00B7 ") +
                   formatTime(game.elapsedSeconds());
    if (game.solved())
        text += QStringLiteral(" \u00B7 solved");
    return text;
}

DialogFrame *makePuzzleInfo(QWidget *parent, const Game &game, const std::optional<QString> &dateLabel,
                            const std::optional<QString> &filePath) {
    const PuzFile &puz = game.puz();
    const Theme &theme = currentTheme();
    auto *dialog = new DialogFrame(parent, solver_texts::title(puz.title()), icons::kInfo);
    dialog->setObjectName(QStringLiteral("puzzleInfo"));
    QVBoxLayout *column = addScrollingColumn(dialog, 520);
    // The labels are created as children of the widget that carries the column, so they belong to
    // the scrolling content and not to the dialog frame. This relies on the column already being
    // installed on a widget.
    QWidget *host = column->parentWidget();

    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    rows->setVerticalSpacing(10);
    rows->setColumnMinimumWidth(0, 110);
    rows->setColumnStretch(1, 1);
    auto addRow = [&](const QString &label, const QString &value) {
        if (value.isEmpty())
            return;
        auto *name = new PlainLabel(label, host);
        name->setObjectName(QStringLiteral("infoLabel"));
        name->setFont(uiFont(14, QFont::DemiBold));
        name->setFixedWidth(110);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        auto *text = new PlainLabel(value, host);
        text->setObjectName(QStringLiteral("infoValue"));
        text->setFont(uiFont(14));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name()));
        // The row count is one past the last row of the grid, so each pair lands below the one
        // before. It is read once, before either widget is added: adding the name grows the count,
        // and a second read would put the value one row too low.
        const int row = rows->rowCount();
        rows->addWidget(name, row, 0, Qt::AlignTop);
        rows->addWidget(text, row, 1);
    };
    addRow(QStringLiteral("By"), puz.author());
    addRow(QStringLiteral("Published"), dateLabel.value_or(QString()));
    addRow(QStringLiteral("Size"), puzzleSizeText(game));
    addRow(QStringLiteral("Progress"), puzzleProgressText(game));
    addRow(QStringLiteral("Copyright"), puz.copyright());
    addRow(QStringLiteral("File"), filePath.value_or(QString()));
    column->addLayout(rows);

    if (!puz.notes().isEmpty()) {
        column->addSpacing(10);
        auto *heading = new PlainLabel(QStringLiteral("Note from the constructor"), host);
        heading->setFont(uiFont(15, QFont::Bold));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.primary.name()));
        column->addWidget(heading);
        auto *notes = new PlainLabel(puz.notes(), host);
        notes->setObjectName(QStringLiteral("infoNotes"));
        notes->setFont(uiFont(14));
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notes->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name()));
        column->addWidget(notes);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    dialog->addAction(QStringLiteral("Close"), DialogFrame::ActionKind::Filled, QDialog::Accepted);
    return dialog;
}

void showPuzzleInfo(QWidget *parent, const Game &game, const std::optional<QString> &dateLabel,
                    const std::optional<QString> &filePath) {
    acceptedModally(makePuzzleInfo(parent, game, dateLabel, filePath));
}

} // namespace wordlark
