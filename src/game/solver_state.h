#pragma once

#include "app/settings.h"
#include "base/clock.h"
#include "game/game.h"
#include "game/sharing_status.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace wordlark {

// The solver page's state apart from its widgets: the game it owns, its saved
// progress, the clue list shown, the sharing state, and the timer's pauses.
class SolverState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAutosaveDelay{800};

    // Builds the game and restores its progress; the game is not running yet.
    // `libraryId` names the library entry in the progress file.
    SolverState(const PuzFile &puz, QString libraryId, Settings &settings, Clock &clock = systemClock(),
                QString progressFolder = Settings::progressFolder(), QObject *parent = nullptr);
    ~SolverState() override;

    // Applies the preferences, shows the list of the current word, follows the
    // game and starts its timer.
    void start();
    // Stops the timer and saves; the game stays readable but is left alone.
    void close();

    Game &game() { return *m_game; }
    const Game &game() const { return *m_game; }
    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }
    const QString &libraryId() const { return m_libraryId; }

    // The shared game the page runs; the page's session keeps it current.
    const SharingStatus &sharing() const { return m_sharing; }
    void setSharing(const SharingStatus &sharing);
    bool assistsOn() const { return wordlark::assistsOn(m_sharing, m_settings); }
    bool autocheckOn() const { return wordlark::autocheckOn(m_sharing, m_settings); }
    bool leaveNeedsConfirm() const { return leaveQuestion(m_sharing).has_value(); }

    // Copies skip-filled and automatic checking into the game.
    void applyPrefs();

    // The clue list shown: across or down.
    bool showingAcross() const { return m_showingAcross; }
    void showAcross(bool across);

    // The application went to the background (hidden, minimised, suspended) or
    // came back; only a change of state acts.
    void setAway(bool away);
    bool away() const { return m_away; }

    // Runs a check and returns its notice.
    QString check(Scope scope);
    // Saves now, as at a pause. The first failure of a run of them is told as a notice;
    // the previous file stays intact and the next change tries again.
    void save();

    void setAutosaveDelay(std::chrono::milliseconds delay) { m_autosave.setInterval(delay); }
    bool autosavePending() const { return m_autosave.isActive(); }

signals:
    // A passing message for the page to show.
    void notice(const QString &text);
    // The puzzle was just solved (and saved); emitted after the change that
    // solved it has been handled.
    void solved();
    // The current word moved to another word (null for none); the page brings
    // its clue into view.
    void currentWordChanged(const wordlark::Word *word);
    void showingAcrossChanged(bool across);
    void sharingChanged();

private:
    void _changed();
    void _solved();

    Settings &m_settings;
    QString m_libraryId;
    QString m_progressFolder;
    Game *m_game;
    SharingStatus m_sharing;
    QTimer m_autosave;
    const Word *m_lastWord = nullptr;
    bool m_showingAcross = true;
    bool m_started = false;
    bool m_closed = false;
    bool m_away = false;
    bool m_saveFailing = false;
};

} // namespace wordlark
