/*
 * Stacks a grid, a dark layer and a drawer that slides in from the left. setOpen runs two
 * animations: one changes m_shown between 0 and 1, from which place works out the drawer's
 * position, and the other changes the darkness in m_scrimShown. A tap on the dark layer only emits
 * scrimTapped; closing is left to whoever handles that signal, through setOpen.
 */
#include "game/ui/grid_stack.h"

#include "app/ui/motion.h"
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace wordlark {

namespace {

// Reads the opacity through a pointer to GridStack's m_scrimShown, so a change needs only an
// update(). An opacity of 0.4 would give an alpha of 102.
class Scrim : public QWidget {
public:
    Scrim(double *opacity, QWidget *parent) : QWidget(parent), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * *m_opacity)));
    }

private:
    double *m_opacity;
};

} // namespace

GridStack::GridStack(QWidget *grid, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_slide(new QVariantAnimation(this)),
      m_fade(new QVariantAnimation(this)) {
    m_grid->setParent(this);
    m_scrim = new Scrim(&m_scrimShown, this);
    m_scrim->setObjectName(QStringLiteral("scrim"));
    m_scrim->installEventFilter(this);
    m_drawer = new QWidget(this);
    m_drawer->setObjectName(QStringLiteral("clueDrawer"));
    auto *shadow = new QGraphicsDropShadowEffect(m_drawer);
    shadow->setBlurRadius(24); // elevation 8
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 110));
    m_drawer->setGraphicsEffect(shadow);

    m_slide->setDuration(motionMs(220));
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        place();
    });
    m_fade->setDuration(motionMs(200));
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scrimShown = value.toDouble();
        m_scrim->setVisible(m_scrimShown > 0);
        m_scrim->update();
    });
    m_scrim->hide();
    m_drawer->hide();
    place();
}

int GridStack::drawerWidth() const {
    // Goes by the whole window, which may be wider than this widget.
    const int window = this->window() ? this->window()->width() : width();
    return std::min(kDrawerMaxWidth, int(window * kDrawerShare));
}

void GridStack::setDrawerContent(QWidget *content) {
    m_content = content;
    if (content) {
        content->setParent(m_drawer);
        // setParent hides a widget, so it has to be shown again.
        content->show();
    }
    place();
}

void GridStack::setOpen(bool open, bool animate) {
    // A repeated request still goes through while the slide runs, so that a call without animation
    // can finish it at once.
    if (open == m_open && !m_slide->state())
        return;
    m_open = open;
    // Taps reach the grid through a closed scrim.
    m_scrim->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    m_slide->stop();
    m_fade->stop();
    const double target = open ? 1.0 : 0.0;
    const double scrim = open ? kScrimOpacity : 0.0;
    if (animate) {
        m_drawer->show();
        // Starts from the present position, so turning back halfway gives no jump: a drawer 0.6
        // open closes from 0.6.
        m_slide->setStartValue(m_shown);
        m_slide->setEndValue(target);
        m_slide->start();
        m_fade->setStartValue(m_scrimShown);
        m_fade->setEndValue(scrim);
        m_fade->start();
    } else {
        m_shown = target;
        m_scrimShown = scrim;
        m_scrim->setVisible(scrim > 0);
        place();
    }
    if (open) {
        // The order of these calls sets the stacking: the scrim over the grid, then the drawer
        // over both.
        m_scrim->show();
        m_scrim->raise();
        m_drawer->raise();
    }
}

void GridStack::place() {
    m_grid->setGeometry(rect());
    m_scrim->setGeometry(rect());
    const int width = drawerWidth();
    // Fully hidden when closed: its own width and the shadow's 8 beyond the edge.
    const int x = qRound(-(width + 8) * (1.0 - m_shown));
    // With a width of 300, an m_shown of 0 puts the left edge at -308, 0.5 at -154 and 1 at 0.
    m_drawer->setGeometry(x, 0, width, height());
    m_drawer->setVisible(m_shown > 0);
    if (m_content)
        m_content->setGeometry(0, 0, width, height());
}

void GridStack::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool GridStack::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_scrim && event->type() == QEvent::MouseButtonRelease && m_open) {
        emit scrimTapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wordlark

#include "moc_grid_stack.cpp"
