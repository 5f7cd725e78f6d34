#pragma once

#include "app/settings.h"
#include "app/ui/dialog_frame.h"
#include "net/client_session.h"
#include "net/lan_discovery.h"
#include "net/lan_timings.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace wordlark {

class GameCard;

// The join dialog: the games announced on the local network, a room code for
// a Global game, or a host's address. Closes with the joined session.
class JoinDialog : public DialogFrame {
    Q_OBJECT
public:
    struct Options {
        // A code to join at once (from an invitation).
        std::optional<QString> code;
        BrowserSettings browser;
        RelayJoinEnvironment relay;
        LanTimings lan;
    };

    JoinDialog(QWidget *parent, Settings &settings, Options options);
    ~JoinDialog() override;

    // Shows the dialog until it closes; the joined session, or nothing.
    static std::unique_ptr<ClientSession> ask(QWidget *parent, Settings &settings, Options options);

    std::unique_ptr<ClientSession> takeSession() { return std::move(m_session); }
    bool isBusy() const { return m_busy; }
    QString errorText() const;
    GameBrowser &browser() { return m_browser; }

    // Pieces, for tests and screenshots.
    QLineEdit *codeField() const { return m_codeField; }
    QLineEdit *addressField() const { return m_addressField; }
    QPushButton *codeButton() const { return m_codeButton; }
    QPushButton *addressButton() const { return m_addressButton; }
    QProgressBar *busyBar() const { return m_busyBar; }
    QList<GameCard *> gameCards() const;
    QLabel *lookingLine() const { return m_looking; }
    QLabel *browserErrorLine() const { return m_browserError; }

    QCoro::Task<> joinByCode();
    QCoro::Task<> joinByAddress();
    QCoro::Task<> join(QString address, quint16 port, bool needsCode, QString hostName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshGames();
    void setBusy(bool busy);
    void showError(const QString &text);
    // Runs a join while the dialog shows it is busy; the dialog closes with the
    // joined session or shows why it failed.
    QCoro::Task<> awaitJoin(std::function<QCoro::Task<std::unique_ptr<ClientSession>>()> start);

    Settings &m_settings;
    Options m_options;
    GameBrowser m_browser;
    std::unique_ptr<ClientSession> m_session;
    bool m_busy = false;
    bool m_shown = false;

    QLineEdit *m_codeField;
    QPushButton *m_codeButton;
    QWidget *m_games;
    QVBoxLayout *m_gamesColumn;
    QLabel *m_browserError;
    QLabel *m_looking;
    QLabel *m_lookingHint;
    QLineEdit *m_addressField;
    QPushButton *m_addressButton;
    QProgressBar *m_busyBar;
    QLabel *m_error;
};

} // namespace wordlark
