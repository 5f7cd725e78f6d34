#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace wordlark {

// One message at the bottom of the window.
struct Notice {
    QString text;
    QString actionLabel;          // empty: no action button
    std::function<void()> action; // runs when the action button is pressed
    bool staysUntilDismissed = false;
    // Where it was raised; a notice that stays leaves with the page that holds this.
    QPointer<const QWidget> source;
};

// The window's notices: one at a time, floating at the bottom centre (460 wide
// at most), queued in order; a passing notice leaves after a few seconds,
// others stay until dismissed. A notice never waits behind one that stays: the
// passing ones show first, and the one that stays comes back after them.
class NoticeOverlay : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kPassingMs = 4000;

    // Lives on top of `host` and follows its size.
    explicit NoticeOverlay(QWidget *host);

    void show(Notice notice);
    // Closes the notice on screen; the next one follows.
    void dismiss();
    // Another page came on top: notices that stay and were raised outside it go.
    void pageChanged(const QWidget *top);

    bool isShowing() const { return m_showing; }
    QString currentText() const;
    int queuedCount() const { return int(m_queue.size()); }
    // How long a passing notice stays (tests shorten it).
    void setPassingMs(int ms) { m_passingMs = ms; }

    // The overlay of the window that holds `widget`, or of the window under its
    // dialog; null when there is none.
    static NoticeOverlay *of(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void place();

    QWidget *m_host;
    QLabel *m_text;
    QPushButton *m_action;
    QToolButton *m_close;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
    QTimer m_timer;
    std::deque<Notice> m_queue;
    Notice m_current;
    bool m_showing = false;
    int m_passingMs = kPassingMs;
};

// Shows a passing notice in the window of `context`; nothing when there is none.
void showNotice(const QWidget *context, const QString &text);
void showNotice(const QWidget *context, Notice notice);

} // namespace wordlark
