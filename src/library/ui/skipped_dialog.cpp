#include "library/ui/skipped_dialog.h"

#include "app/ui/theme.h"
#include "library/ui/library_dialog_pieces.h"

#include <QScreen>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace wordlark {

namespace {

constexpr int kSkippedWidth = 540;

// A read-only list as tall as its text, within most of the window's height.
class SkippedList : public QTextEdit {
public:
    explicit SkippedList(QWidget *parent) : QTextEdit(parent) {}

    QSize sizeHint() const override {
        // The dialog's width is fixed; the list takes it less the margins and its own padding.
        const int width = window()->minimumWidth() - 48;
        QTextDocument *doc = document();
        doc->setTextWidth(width - 2 * frameWidth() - 24 - verticalScrollBar()->sizeHint().width());
        const int wanted = int(doc->size().height()) + 2 * frameWidth() + 20;
        return {width, std::clamp(wanted, 60, heightLimit())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int heightLimit() const {
        const QWidget *dialog = window();
        const QWidget *host = dialog && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        const int available =
            host ? host->height() : (screen() ? screen()->availableGeometry().height() : 800);
        return std::max(160, int(available * 0.8) - 170);
    }
};

} // namespace

SkippedDialog::SkippedDialog(QWidget *parent, const ImportResult &result)
    : DialogFrame(parent, QStringLiteral("Skipped files")), m_lines(skippedLines(result)) {
    setObjectName(QStringLiteral("skippedDialog"));
    fitDialogWidth(this, kSkippedWidth);
    auto *list = new SkippedList(this);
    list->setObjectName(QStringLiteral("skippedList"));
    list->setReadOnly(true);
    list->setFont(uiFont(14));
    // Long file names without spaces still wrap inside the width.
    list->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A hanging indent and a little space between lines tell wrapped lines apart.
    QTextBlockFormat line;
    line.setLeftMargin(16);
    line.setTextIndent(-16);
    line.setBottomMargin(3);
    QTextCursor cursor(list->document());
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (i == 0)
            cursor.setBlockFormat(line);
        else
            cursor.insertBlock(line);
        cursor.insertText(m_lines[i]);
    }
    list->moveCursor(QTextCursor::Start);
    content()->addWidget(list, 1);
    addAction(QStringLiteral("Close"), ActionKind::Filled, QDialog::Accepted);
}

void showSkipped(QWidget *context, const ImportResult &result) {
    auto *dialog = new SkippedDialog(context ? context->window() : nullptr, result);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace wordlark

#include "moc_skipped_dialog.cpp"
