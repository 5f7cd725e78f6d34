#include "game/ui/dialog_scroll.h"

#include "app/ui/dialog_frame.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace wordlark {

namespace {

// A scroll area as tall as its content, within a limit.
class FittingScrollArea : public QScrollArea {
public:
    FittingScrollArea(int width, QWidget *parent) : QScrollArea(parent), m_width(width) {}

    QSize sizeHint() const override {
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int inner = m_width - verticalScrollBar()->sizeHint().width();
        const int height =
            content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
        return {m_width, std::min(height + 2, maximumHeightLimit())};
    }
    // The dialog's layout keeps its widgets at their minimum size.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Content that grows or shrinks while the dialog is open must reach the dialog's
    // layout, which otherwise keeps the height it first asked for.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int maximumHeightLimit() const {
        const QWidget *host =
            window() && window()->parentWidget() ? window()->parentWidget()->window() : nullptr;
        const int available =
            host ? host->height() : (screen() ? screen()->availableGeometry().height() : 800);
        return std::max(220, int(available * 0.8) - 150);
    }

    int m_width;
};

} // namespace

QVBoxLayout *addScrollingColumn(DialogFrame *dialog, int dialogWidth) {
    // The frame's side margins are 24 each.
    auto *area = new FittingScrollArea(dialogWidth - 48, dialog);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(area);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(8);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    dialog->content()->addWidget(area, 1);
    return column;
}

} // namespace wordlark
