/*
 * Shows one notice at a time at the bottom of its host and keeps the rest in m_queue. show() and
 * dismiss() both lead to showNext(), which moves a notice into m_current, fills the widgets, fades
 * them in and starts the timer for a passing one. The timer, the close button and the action
 * button all end in dismiss(), which brings on the next. m_current counts only while m_showing is
 * true.
 */
#include "app/ui/notice_overlay.h"

#include "app/ui/icons.h"
#include "app/ui/motion.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace wordlark {

namespace {
constexpr int kEdgeMargin = 12; // from the window's edges
constexpr int kFadeMs = 150;

// Whether `widget` is `page` or lies inside it, dialogs opened over it included.
bool isWithin(const QWidget *widget, const QWidget *page) {
    // parentWidget() leads from a dialog to the widget it was opened over, where
    // QWidget::isAncestorOf() would stop at the window. A null widget is inside nothing.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == page)
            return true;
    }
    return false;
}
} // namespace

NoticeOverlay::NoticeOverlay(QWidget *host)
    : QFrame(host), m_host(host), m_text(new PlainLabel(this)), m_action(new QPushButton(this)),
      m_close(new QToolButton(this)), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this)) {
    setObjectName(QStringLiteral("notice"));
    setAttribute(Qt::WA_StyledBackground);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setFont(uiFont(14));
    m_action->setFont(uiFont(14, QFont::DemiBold));
    m_action->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(QStringLiteral("Dismiss"));
    m_close->setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 6, 6);
    row->setSpacing(4);
    row->addWidget(m_text, 1);
    row->addWidget(m_action);
    row->addWidget(m_close);

    setGraphicsEffect(m_opacity);
    // With reduced motion the duration is 0 and the notice appears at full opacity at once.
    m_fade->setDuration(motionMs(kFadeMs));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NoticeOverlay::dismiss);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Copied before dismiss(), which clears m_current. The action runs afterwards, so a notice
        // that it raises is not the one being dismissed.
        auto action = m_current.action;
        dismiss();
        if (action)
            action();
    });
    connect(m_close, &QToolButton::clicked, this, &NoticeOverlay::dismiss);

    // The overlay is not in the host's layout, so it watches the host's resize events to keep its
    // place.
    host->installEventFilter(this);
    hide();
}

NoticeOverlay *NoticeOverlay::of(const QWidget *widget) {
    // A dialog has no overlay of its own: its notices go to the window beneath it.
    for (const QWidget *window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (auto *overlay = window->findChild<NoticeOverlay *>(QString(), Qt::FindChildrenRecursively))
            return overlay;
    }
    return nullptr;
}

void NoticeOverlay::show(Notice notice) {
    if (m_showing && m_current.staysUntilDismissed) {
        // The newer one shows now; the one that stays comes back after it.
        m_timer.stop();
        m_showing = false;
        // The older notice goes in first, so the newer one ends up in front of it. While a notice
        // that stays is on screen the queue holds no passing ones, so showNext() picks the
        // newcomer whichever kind it is.
        m_queue.push_front(std::exchange(m_current, {}));
        m_queue.push_front(std::move(notice));
        showNext();
        return;
    }
    m_queue.push_back(std::move(notice));
    if (!m_showing)
        showNext();
}

void NoticeOverlay::pageChanged(const QWidget *top) {
    const auto left = [top](const Notice &notice) {
        return notice.staysUntilDismissed && !isWithin(notice.source.data(), top);
    };
    // The queue is cleared before dismiss(), which shows the next notice at once and could
    // otherwise bring up another one from the page that was left. A source already destroyed reads
    // as null and counts as outside, so its notice goes too.
    std::erase_if(m_queue, left);
    if (m_showing && left(m_current))
        dismiss();
}

QString NoticeOverlay::currentText() const {
    return m_showing ? m_current.text : QString();
}

void NoticeOverlay::dismiss() {
    if (!m_showing)
        return;
    // Without this, a passing notice closed early would leave its timeout running, to close a
    // following one that is meant to stay.
    m_timer.stop();
    m_showing = false;
    m_current = {};
    m_fade->stop();
    hide();
    if (!m_queue.empty())
        showNext();
}

void NoticeOverlay::showNext() {
    // Passing notices first: one that stays would hide them until dismissed.
    auto next = std::find_if(m_queue.begin(), m_queue.end(),
                             [](const Notice &notice) { return !notice.staysUntilDismissed; });
    if (next == m_queue.end())
        next = m_queue.begin();
    m_current = std::move(*next);
    m_queue.erase(next);
    m_showing = true;

    const Theme &theme = currentTheme();
    // Colours and the close icon are set at each showing, so a notice takes the theme in use at
    // that time.
    setStyleSheet(QStringLiteral("#notice { background-color: %1; border-radius: 6px; }"
                                 "#notice QLabel { color: %2; }"
                                 "#notice QPushButton { color: %3; min-height: 36px; padding: 0px 10px; }")
                      .arg(theme.scheme.inverseSurface.name(), theme.scheme.onInverseSurface.name(),
                           theme.scheme.inversePrimary.name()));
    m_close->setIcon(Icons::icon(icons::kClose, theme.scheme.onInverseSurface));
    m_text->setText(m_current.text);
    m_action->setText(m_current.actionLabel);
    m_action->setVisible(!m_current.actionLabel.isEmpty());
    m_close->setVisible(m_current.staysUntilDismissed);

    // The height depends on the text and on which buttons are visible, so placing comes after both
    // are set.
    place();
    raise();
    QFrame::show();
    m_fade->stop();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
    if (!m_current.staysUntilDismissed)
        m_timer.start(m_passingMs);
}

void NoticeOverlay::place() {
    // A host 1000 wide gives the full 460 at x 270; one 400 wide gives 376 at x 12. The height
    // follows the wrapped text but is at least 48.
    const int width = std::min(kWidth, m_host->width() - 2 * kEdgeMargin);
    const int height = std::max(48, heightForWidth(width));
    setGeometry((m_host->width() - width) / 2, m_host->height() - height - kEdgeMargin, width, height);
}

bool NoticeOverlay::eventFilter(QObject *watched, QEvent *event) {
    // A hidden overlay needs no placing, as showNext() does it before the next showing.
    if (watched == m_host && event->type() == QEvent::Resize && m_showing)
        place();
    return QFrame::eventFilter(watched, event);
}

void showNotice(const QWidget *context, Notice notice) {
    // A source set by the caller is kept; otherwise the context decides which page the notice
    // belongs to.
    if (!notice.source)
        notice.source = context;
    if (NoticeOverlay *overlay = NoticeOverlay::of(context))
        overlay->show(std::move(notice));
}

void showNotice(const QWidget *context, const QString &text) {
    showNotice(context, Notice{text, {}, {}, false});
}

} // namespace wordlark

#include "moc_notice_overlay.cpp"
