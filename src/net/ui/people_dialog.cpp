/*
 * Shows the state of a SolverSharing and passes the user's choices on to it. refresh() reads mode,
 * host, session and players anew and updates the hosting box, the ended line and the roster; it
 * runs at construction, on SolverSharing::changed and after a mode change. m_sharing is a QPointer
 * because the object can go away while the dialog is open, so the entry points test it, while
 * refreshHosting(), refreshRoster() and addRow() rely on refresh() having done so. Whether the
 * user hosts or joined is fixed at construction and decides which controls exist.
 */
#include "net/ui/people_dialog.h"

#include "app/palette.h"
#include "app/ui/busy_indicator.h"
#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/segmented_choice.h"
#include "app/ui/theme.h"
#include "base/service_addresses.h"
#include "game/ui/dialog_scroll.h"
#include "game/ui/toggle_switch.h"
#include "net/host_session.h"
#include "net/player_names.h"
#include "net/shown_names.h"
#include "net/solver_sharing.h"
#include "net/ui/code_card.h"
#include "net/ui/player_avatar.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace wordlark {

namespace {

constexpr char16_t kPersonRemove = 0xef66;
// The property in which addRow() keeps a row's shown text; rosterNames() and removeButton() read
// it back without knowing the row's layout.
constexpr char kRowName[] = "rowName";

// A free function, because the title is needed for the base class, before the dialog's own members
// exist. The title isn't updated later.
QString titleFor(const SolverSharing &sharing) {
    if (sharing.client())
        return QStringLiteral("Playing in ") + shownName(sharing.settings(), sharing.client()->hostName()) +
               QStringLiteral("'s game");
    return QStringLiteral("Players");
}

// Plain text matters here: names chosen by other players end up in these labels, and markup in
// them must show as typed.
QLabel *bodyLabel(QWidget *parent, int size = 14) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(uiFont(size));
    return label;
}

QString modeDescription(const QString &mode) {
    if (mode == host_modes::global)
        return QStringLiteral(
            "Anyone with the code can join from anywhere: Join game in their library, then enter the code.");
    if (mode == host_modes::local)
        return QStringLiteral("Players on your network can find this game under Join game in their library.");
    return QStringLiteral("Only you are solving.");
}

// The addresses a joiner can type: IPv4 only, since the join dialog's address
// field takes no IPv6 address.
QString addressText(const HostSession &host) {
    QStringList addresses;
    for (const QString &address : host.localAddresses()) {
        if (QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address + u':' + QString::number(host.port()));
    }
    if (addresses.isEmpty())
        return {};
    return QStringLiteral("Can't find it? Join by address: ") + addresses.join(QStringLiteral(" or "));
}

} // namespace

PeopleDialog::PeopleDialog(QWidget *parent, SolverSharing &sharing)
    : DialogFrame(parent, titleFor(sharing)), m_sharing(&sharing), m_joiner(sharing.client() != nullptr) {
    setObjectName(QStringLiteral("peopleDialog"));
    QVBoxLayout *column = addScrollingColumn(this, 520);
    column->setSpacing(12);
    QWidget *area = column->parentWidget();

    // A joiner can't change the mode, so these two pointers stay null for them and refresh() tests
    // m_modeChoice before using either.
    if (!m_joiner) {
        m_modeChoice = new SegmentedChoice({{QStringLiteral("Offline"), host_modes::offline},
                                            {QStringLiteral("Local Wi-Fi"), host_modes::local},
                                            {QStringLiteral("Global"), host_modes::global}},
                                           area);
        connect(m_modeChoice, &SegmentedChoice::chosen, this,
                [this](const QString &mode) { chooseMode(mode); });
        m_modeLine = bodyLabel(area);
        column->addWidget(m_modeChoice);
        column->addWidget(m_modeLine);
    }

    m_hostBox = new QWidget(area);
    m_hostColumn = new QVBoxLayout(m_hostBox);
    m_hostColumn->setContentsMargins(0, 0, 0, 0);
    m_hostColumn->setSpacing(10);
    m_startError = bodyLabel(m_hostBox);
    m_startError->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    m_roomWait = new BusyIndicator(28, m_hostBox);
    // These two take places 0 and 1 of the column; refreshHosting() inserts the code card at 2,
    // right behind them.
    m_hostColumn->addWidget(m_startError);
    m_hostColumn->addWidget(m_roomWait, 0, Qt::AlignHCenter);
    m_requireRow = new QWidget(m_hostBox);
    auto *requireRow = new QHBoxLayout(m_requireRow);
    requireRow->setContentsMargins(0, 0, 0, 0);
    auto *requireTexts = new QVBoxLayout;
    requireTexts->setSpacing(0);
    auto *requireTitle = bodyLabel(m_requireRow, 15);
    requireTitle->setText(QStringLiteral("Require code"));
    auto *requireLine = bodyLabel(m_requireRow, 13);
    requireLine->setText(QStringLiteral("Joiners must enter the room code."));
    // Qualified, since inside a QWidget class a plain palette() would find QWidget::palette()
    // instead.
    requireLine->setStyleSheet(QStringLiteral("color: %1;").arg(wordlark::palette().softText.name()));
    requireTexts->addWidget(requireTitle);
    requireTexts->addWidget(requireLine);
    requireRow->addLayout(requireTexts, 1);
    m_requireCode = new ToggleSwitch(m_requireRow);
    m_requireCode->setAccessibleName(QStringLiteral("Require code"));
    requireRow->addWidget(m_requireCode);
    connect(m_requireCode, &ToggleSwitch::clicked, this, [this](bool on) {
        if (m_sharing)
            m_sharing->setRequireCode(on);
    });
    m_address = bodyLabel(m_hostBox, 13);
    m_address->setObjectName(QStringLiteral("addressLine"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hostColumn->addWidget(m_requireRow);
    m_hostColumn->addWidget(m_address);
    column->addWidget(m_hostBox);

    m_ended = bodyLabel(area);
    m_ended->setObjectName(QStringLiteral("endedLine"));
    column->addWidget(m_ended);

    m_roster = new QWidget(area);
    m_rosterColumn = new QVBoxLayout(m_roster);
    m_rosterColumn->setContentsMargins(0, 4, 0, 0);
    m_rosterColumn->setSpacing(6);
    column->addWidget(m_roster);
    column->addStretch(1);

    addAction(QStringLiteral("Report a problem"), ActionKind::Text,
              [] { QDesktopServices::openUrl(QUrl(services::problemReportUrl())); });
    // kLeave is 2, apart from QDialog's Rejected (0) and Accepted (1), so ask() can tell leaving
    // from closing or dismissing the dialog.
    if (m_joiner)
        addAction(QStringLiteral("Leave game"), ActionKind::Text, kLeave);
    addAction(QStringLiteral("Close"), ActionKind::Filled, QDialog::Accepted);

    connect(&sharing, &SolverSharing::changed, this, &PeopleDialog::refresh);
    refresh();
}

bool PeopleDialog::ask(QWidget *parent, SolverSharing &sharing) {
    auto *dialog = new PeopleDialog(parent, sharing);
    const QPointer<PeopleDialog> guard(dialog);
    const int result = dialog->exec();
    if (!guard)
        return false;
    delete dialog;
    return result == kLeave;
}

QCoro::Task<> PeopleDialog::chooseMode(QString mode) {
    const QPointer<PeopleDialog> self(this);
    if (!m_sharing)
        co_return;
    // The dialog can be deleted during this wait, hence the test after it. The refresh sets the
    // selector to the mode the sharing really has, so a choice that didn't take effect is undone
    // on screen.
    co_await m_sharing->setMode(mode);
    if (self)
        refresh();
}

void PeopleDialog::refresh() {
    if (!m_sharing)
        return;
    const SolverSharing &sharing = *m_sharing;
    HostSession *host = sharing.host();
    const QString mode = sharing.mode();
    if (m_modeChoice) {
        m_modeChoice->setValue(mode);
        m_modeLine->setText(modeDescription(mode));
    }
    // In any other mode null is passed even if a host object is still there, which hides the whole
    // hosting box.
    refreshHosting(mode == host_modes::local || mode == host_modes::global ? host : nullptr);

    const Session *session = sharing.session();
    QString ended;
    if (session && session->endedReason()) {
        QStringList names;
        for (const Player &player : session->players())
            names.append(player.name);
        ended = shownText(sharing.settings(), *session->endedReason(), names);
    }
    m_ended->setText(ended);
    m_ended->setVisible(!ended.isEmpty());
    refreshRoster();
    adjustSize();
}

void PeopleDialog::refreshHosting(HostSession *host) {
    m_hostBox->setVisible(host != nullptr);
    // A card belongs to the host it was built for, so it is dropped when the host changes or goes.
    // m_cardHost is a QPointer that turns null when its host is deleted, so a new host at the same
    // memory address isn't taken for the old one.
    if (m_cardHost != host && m_card) {
        m_card->hide();
        m_card->deleteLater();
        // Cleared by hand, as the pointer would stay set until the event loop deletes the card,
        // and no new card would be built below.
        m_card = nullptr;
    }
    m_cardHost = host;
    if (!host)
        return;
    const Settings &settings = m_sharing->settings();
    const std::optional<QString> &error = host->startError();
    // A global game is waiting until its code has 6 characters: an empty code shows the busy
    // indicator, B1YY0Z shows the card. A local game is ready at once. After a start error it is
    // neither waiting nor ready, and the error line shows instead.
    const bool waiting = !error && host->global() && host->code().size() < 6;
    const bool ready = !error && !waiting;
    m_startError->setText(error.value_or(QString()));
    m_startError->setVisible(error.has_value());
    m_roomWait->setVisible(waiting);
    if (ready && !m_card) {
        m_card = new CodeCard(*host, settings.streamerMode, m_hostBox);
        m_hostColumn->insertWidget(2, m_card);
    }
    if (m_card) {
        m_card->setVisible(ready);
        m_card->refresh();
    }
    const bool local = ready && !host->global();
    m_requireRow->setVisible(local);
    m_requireCode->setChecked(host->codeRequired());
    // Streamer mode leaves the address out entirely; the label's text is emptied too, not just
    // hidden.
    const QString address = local && !settings.streamerMode ? addressText(*host) : QString();
    m_address->setText(address);
    m_address->setVisible(!address.isEmpty());
}

void PeopleDialog::refreshRoster() {
    // Later, as a row's button may be the one whose click led here.
    for (QWidget *row : m_roster->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        row->hide();
        // Detached at once, so that rosterNames() and removeButton() don't find old rows that
        // still await deletion.
        row->setParent(nullptr);
        row->deleteLater();
    }
    const Session *session = m_sharing->session();
    const Settings &settings = m_sharing->settings();
    // Without a session the roster is one row made from the user's own settings. It can't be
    // removed, so the id left unset here is never used.
    if (!session) {
        Player me;
        me.name = cleanName(settings.playerName);
        me.color = settings.playerColorIndex();
        addRow(me, true, false);
        return;
    }
    // Remove buttons go to the host while the game runs, and not on the host's own row: with two
    // other players there are three rows and two buttons.
    const bool hosting = m_sharing->host() != nullptr && !session->endedReason();
    for (const Player &player : session->players()) {
        const bool isMe = player.id == session->myId();
        addRow(player, isMe, hosting && !isMe);
    }
}

void PeopleDialog::addRow(const Player &player, bool isMe, bool removable) {
    const Settings &settings = m_sharing->settings();
    auto *row = new QWidget(m_roster);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    // Streamer mode changes how other players appear, both here and in the name below; the user's
    // own row stays as it is.
    const QString letter =
        !isMe && settings.streamerMode ? initials(player.name).left(1) : PlayerAvatar::letterOf(player.name);
    layout->addWidget(new PlayerAvatar(letter, playerColor(player.color), 36, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString shown = isMe ? player.name : shownName(settings, player.name);
    auto *name = bodyLabel(row, 15);
    name->setText(shown + (isMe ? QStringLiteral(" (you)") : QString()));
    name->setWordWrap(false);
    row->setProperty(kRowName, name->text());
    texts->addWidget(name);
    if (player.host) {
        auto *role = bodyLabel(row, 13);
        role->setText(QStringLiteral("Host"));
        role->setStyleSheet(QStringLiteral("color: %1;").arg(wordlark::palette().softText.name()));
        texts->addWidget(role);
    }
    layout->addLayout(texts, 1);
    if (removable) {
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removePlayer"));
        remove->setIcon(Icons::icon(kPersonRemove, currentTheme().scheme.onSurfaceVariant));
        remove->setIconSize(QSize(22, 22));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("Remove from the game"));
        remove->setAccessibleName(QStringLiteral("Remove from the game"));
        // The player is copied into the handler, because the reference passed to addRow() doesn't
        // last until a click.
        connect(remove, &QToolButton::clicked, this, [this, player] { askRemove(player); });
        layout->addWidget(remove);
    }
    m_rosterColumn->addWidget(row);
}

void PeopleDialog::askRemove(const Player &player) {
    if (!m_sharing)
        return;
    const QString shown = shownName(m_sharing->settings(), player.name);
    auto *question = new DialogFrame(this, QStringLiteral("Remove ") + shown + u'?');
    question->addMessage(QStringLiteral("They leave the game right away and can't join it again."));
    question->addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    question->addAction(QStringLiteral("Remove"), ActionKind::Filled, QDialog::Accepted);
    const QPointer<PeopleDialog> self(this);
    // The question runs its own event loop, so it must come first in this condition: the dialog or
    // the sharing may be gone once it is answered. The host is also fetched afterwards, as hosting
    // may have ended meanwhile.
    if (!acceptedModally(question) || !self || !m_sharing)
        return;
    if (HostSession *host = m_sharing->host())
        host->removePlayer(player.id);
}

QStringList PeopleDialog::rosterNames() const {
    QStringList names;
    for (const QWidget *row : m_roster->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        names.append(row->property(kRowName).toString());
    return names;
}

// The text must match the whole label, so the user's own row is found only with " (you)" at the
// end. If two rows show the same name, the first one counts. The result is also null when the row
// has no remove button.
QAbstractButton *PeopleDialog::removeButton(const QString &shownName) const {
    for (const QWidget *row : m_roster->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (row->property(kRowName).toString() == shownName)
            return row->findChild<QToolButton *>(QStringLiteral("removePlayer"));
    }
    return nullptr;
}

} // namespace wordlark

#include "moc_people_dialog.cpp"
