#pragma once

#include "app/ui/dialog_frame.h"
#include "net/host_session.h"
#include "net/player.h"
#include "net/ui/code_card.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace wordlark {

class BusyIndicator;
class SegmentedChoice;
class SolverSharing;
class ToggleSwitch;

// The players dialog of the solver page: solving alone, Local Wi-Fi or
// Global, the code of a hosted game, and who plays. A host can remove players;
// a joiner can leave.
class PeopleDialog : public DialogFrame {
    Q_OBJECT
public:
    // The dialog's result when the joiner chose "Leave game".
    static constexpr int kLeave = 2;

    PeopleDialog(QWidget *parent, SolverSharing &sharing);

    // Shows the dialog until it closes; true when the joiner chose to leave.
    static bool ask(QWidget *parent, SolverSharing &sharing);

    // Pieces, for tests and screenshots.
    SegmentedChoice *modeChoice() const { return m_modeChoice; }
    QLabel *modeLine() const { return m_modeLine; }
    QLabel *startErrorLine() const { return m_startError; }
    BusyIndicator *roomWait() const { return m_roomWait; }
    CodeCard *codeCard() const { return m_card; }
    ToggleSwitch *requireCodeSwitch() const { return m_requireCode; }
    QWidget *requireCodeRow() const { return m_requireRow; }
    QLabel *addressLine() const { return m_address; }
    QLabel *endedLine() const { return m_ended; }
    // The names on the roster rows, as shown.
    QStringList rosterNames() const;
    // The remove button of the row with that shown name, if any.
    QAbstractButton *removeButton(const QString &shownName) const;

private:
    void refresh();
    void refreshHosting(HostSession *host);
    void refreshRoster();
    void addRow(const Player &player, bool isMe, bool removable);
    void askRemove(const Player &player);
    QCoro::Task<> chooseMode(QString mode);

    QPointer<SolverSharing> m_sharing;
    bool m_joiner;
    SegmentedChoice *m_modeChoice = nullptr;
    QLabel *m_modeLine = nullptr;
    QWidget *m_hostBox;
    QVBoxLayout *m_hostColumn;
    QLabel *m_startError;
    BusyIndicator *m_roomWait;
    QPointer<CodeCard> m_card;
    QPointer<HostSession> m_cardHost;
    QWidget *m_requireRow;
    ToggleSwitch *m_requireCode;
    QLabel *m_address;
    QLabel *m_ended;
    QWidget *m_roster;
    QVBoxLayout *m_rosterColumn;
};

} // namespace wordlark
