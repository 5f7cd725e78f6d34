#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;
class QPushButton;

namespace wordlark {

class HostSession;

// The banner with a hosted game's code: what the code is for, the code
// itself (hidden in streamer mode unless peeked at), and buttons that copy
// the invitation link or text.
class CodeCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;

    // `hide`: streamer mode, where the code shows as bullets.
    CodeCard(HostSession &host, bool hide, QWidget *parent = nullptr);

    // Shows the host's current code and mode.
    void refresh();

    QString label() const;
    QString codeText() const;
    bool peeking() const { return m_peeking; }
    QPushButton *linkButton() const { return m_link; }
    QPushButton *inviteButton() const { return m_invite; }
    QPushButton *peekButton() const { return m_peek; }
    // How long "Link copied" and "Invite copied" stay (tests shorten it).
    void setCopiedMs(int ms) { m_copiedTimer.setInterval(ms); }

private:
    void copied(bool link);
    void setPeeking(bool peeking);

    QPointer<HostSession> m_host;
    bool m_hide;
    bool m_peeking = false;
    bool m_linkCopied = false;
    bool m_inviteCopied = false;
    QTimer m_copiedTimer;
    QLabel *m_icon;
    QLabel *m_label;
    QLabel *m_code;
    QLabel *m_streamerNote;
    QPushButton *m_link;
    QPushButton *m_invite;
    QPushButton *m_peek;
};

} // namespace wordlark
