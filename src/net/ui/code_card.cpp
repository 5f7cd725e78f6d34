/*
 * Builds a banner for a hosted game and keeps its texts and buttons in step with the host. The
 * constructor lays out the widgets once, and refresh() then sets everything that varies from the
 * host's mode and code, the streamer setting, the peek state and the two copied flags. Copying and
 * peeking change a flag and call refresh(), as does the timer that takes the copied labels back.
 * The card does not listen to the host, so its owner has to call refresh() when the mode or code
 * changes.
 */
#include "net/ui/code_card.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"
#include "net/host_session.h"
#include "net/invitations.h"
#include "net/share_link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wordlark {

namespace {

constexpr char16_t kPublic = 0xe80b;
constexpr char16_t kWifi = 0xe63e;
constexpr char16_t kContentCopy = 0xe14d;

} // namespace

// The host is held by a pointer that turns null on deletion, because the card does not own the
// session and may outlive it.
CodeCard::CodeCard(HostSession &host, bool hide, QWidget *parent)
    : QFrame(parent), m_host(&host), m_hide(hide), m_icon(new QLabel(this)), m_label(new QLabel(this)),
      m_code(new QLabel(this)), m_streamerNote(new QLabel(this)), m_link(new QPushButton(this)),
      m_invite(new QPushButton(this)), m_peek(new QPushButton(QStringLiteral("Hold to peek"), this)) {
    setObjectName(QStringLiteral("codeCard"));
    const ColorScheme &scheme = currentTheme().scheme;
    // The rule names this object because QLabel is also a QFrame, and a rule for plain QFrame
    // would give the labels the same background.
    setStyleSheet(QStringLiteral("QFrame#codeCard { background: %1; border-radius: 16px; }")
                      .arg(scheme.primaryContainer.name()));
    // One timer serves both buttons, and each copy restarts it. With 2000 ms, a link copied at 0
    // and an invite copied at 1500 both return to their usual labels at 3500.
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(kCopiedMs);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        m_linkCopied = false;
        m_inviteCopied = false;
        refresh();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_label->setObjectName(QStringLiteral("codeLabel"));
    QFont labelFont = uiFont(12, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_label->setFont(labelFont);
    const QString onContainer = scheme.onPrimaryContainer.name();
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(onContainer));
    top->addWidget(m_icon);
    top->addWidget(m_label, 1);
    column->addLayout(top);

    m_code->setObjectName(QStringLiteral("codeText"));
    // Plain text keeps the label from reading anything in the code as markup.
    m_code->setTextFormat(Qt::PlainText);
    m_code->setFont(uiFont(30, QFont::Bold));
    m_code->setStyleSheet(QStringLiteral("color: %1;").arg(onContainer));
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_code);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton *button : {m_link, m_invite, m_peek}) {
        style::setVariant(button, "tonal");
        button->setCursor(Qt::PointingHandCursor);
        // Inside a dialog, push buttons become auto-default, and pressing Enter could then copy or
        // peek by accident.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_link->setIcon(Icons::icon(icons::kLink, scheme.onSecondaryContainer));
    m_invite->setIcon(Icons::icon(kContentCopy, scheme.onSecondaryContainer));
    m_peek->setIcon(Icons::icon(icons::kVisibility, scheme.onSecondaryContainer));
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The clipboard gets the real code even when the card shows bullets, so a streamer can invite
    // friends without revealing it.
    connect(m_link, &QPushButton::clicked, this, [this] {
        if (m_host)
            shareLink(inviteLink(m_host->code()));
        copied(true);
    });
    connect(m_invite, &QPushButton::clicked, this, [this] {
        if (m_host)
            shareLink(inviteText(m_host->global(), m_host->code(), m_host->codeRequired()));
        copied(false);
    });
    // Only while held: pressing shows the code, letting go hides it again.
    connect(m_peek, &QPushButton::pressed, this, [this] { setPeeking(true); });
    connect(m_peek, &QPushButton::released, this, [this] { setPeeking(false); });

    m_streamerNote->setObjectName(QStringLiteral("streamerNote"));
    m_streamerNote->setText(QStringLiteral(
        "Streamer mode: the code stays hidden. Copy the invite to send it to friends privately."));
    m_streamerNote->setWordWrap(true);
    m_streamerNote->setFont(uiFont(13));
    m_streamerNote->setStyleSheet(QStringLiteral("color: %1;").arg(onContainer));
    column->addWidget(m_streamerNote);
    // Fills in the texts, icon and visibility that were left open above.
    refresh();
}

QString CodeCard::label() const {
    return m_label->text();
}

QString CodeCard::codeText() const {
    return m_code->text();
}

// Sets only the flag of the button that was used; the other one keeps its state while the shared
// timer starts over.
void CodeCard::copied(bool link) {
    (link ? m_linkCopied : m_inviteCopied) = true;
    m_copiedTimer.start();
    refresh();
}

void CodeCard::setPeeking(bool peeking) {
    m_peeking = peeking;
    refresh();
}

void CodeCard::refresh() {
    // Once the host is gone the card keeps what it showed last.
    if (!m_host)
        return;
    const bool global = m_host->global();
    const bool required = m_host->codeRequired();
    // Global is tested first, so a global game reads "GAME CODE" whatever the code rule says.
    m_label->setText(global     ? QStringLiteral("GAME CODE")
                     : required ? QStringLiteral("ROOM CODE")
                                : QStringLiteral("NO CODE NEEDED"));
    m_icon->setPixmap(
        Icons::icon(global ? kPublic : kWifi, currentTheme().scheme.onPrimaryContainer).pixmap(20, 20));
    const QString code = m_host->code();
    // The code is masked only when hiding is on and the peek button is not held. A game without a
    // code shows a sentence in its place, which has nothing to hide.
    if (!required)
        m_code->setText(QStringLiteral("Open to your network"));
    else
        m_code->setText(spacedCode(code, m_hide && !m_peeking));
    // The sentence is longer than a code, so it gets the smaller size.
    m_code->setFont(uiFont(required ? 30 : 20, QFont::Bold));
    // Only a global game offers a link; the invite text is available in both modes.
    m_link->setVisible(global);
    m_link->setText(m_linkCopied ? QStringLiteral("Link copied") : QStringLiteral("Copy link"));
    m_invite->setText(m_inviteCopied ? QStringLiteral("Invite copied") : QStringLiteral("Copy invite"));
    // Without a required code there is nothing to peek at, even in streamer mode.
    m_peek->setVisible(m_hide && required);
    m_streamerNote->setVisible(m_hide);
}

} // namespace wordlark

#include "moc_code_card.cpp"
