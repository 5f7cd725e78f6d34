/*
 * Runs one puzzle's session around a Game: restores its progress, follows its edits and writes the
 * progress back. A change in the game restarts a single-shot timer, so a burst of edits ends in
 * one save, while solving, going away and closing save at once. Edits are followed only between
 * start() and close(), and neither step can be undone because m_started and m_closed are never
 * reset.
 */
#include "game/solver_state.h"

#include "base/errors.h"
#include "game/progress.h"
#include "game/solver_texts.h"

#include <utility>

namespace wordlark {

SolverState::SolverState(const PuzFile &puz, QString libraryId, Settings &settings, Clock &clock,
                         QString progressFolder, QObject *parent)
    : QObject(parent), m_settings(settings), m_libraryId(std::move(libraryId)),
      m_progressFolder(std::move(progressFolder)), m_game(new Game(puz, clock, this)) {
    // What was restored is played on even when the file was only partly usable.
    Progress::load(*m_game, m_progressFolder);
    // The hooks are set after the load, so nothing that happens while restoring can reach
    // _solved() or raise a notice.
    m_game->onSolved = [this] { _solved(); };
    m_game->onFullButWrong = [this] { emit notice(solver_texts::fullButWrong()); };

    m_autosave.setSingleShot(true);
    m_autosave.setInterval(kAutosaveDelay);
    connect(&m_autosave, &QTimer::timeout, this, &SolverState::save);
}

SolverState::~SolverState() {
    close();
}

void SolverState::start() {
    if (m_started || m_closed)
        return;
    m_started = true;
    applyPrefs();
    // Remembered before connecting, so a first edit inside the same word does not announce that
    // word as new.
    m_lastWord = m_game->currentWord();
    showAcross(m_lastWord ? m_lastWord->across : true);
    connect(m_game, &Game::changed, this, &SolverState::_changed);
    if (!m_away)
        m_game->startTimer();
}

void SolverState::close() {
    if (m_closed)
        return;
    m_closed = true;
    // Cut off before the last save, so that no late change can restart the autosave once it is
    // stopped.
    disconnect(m_game, &Game::changed, this, &SolverState::_changed);
    m_game->stopTimer();
    m_autosave.stop();
    save();
    m_game->onSolved = nullptr;
    m_game->onFullButWrong = nullptr;
}

void SolverState::setSharing(const SharingStatus &sharing) {
    m_sharing = sharing;
    applyPrefs();
    emit sharingChanged();
}

void SolverState::applyPrefs() {
    m_game->setSkipFilled(m_settings.skipFilled);
    m_game->setAutocheck(assistsOn() && autocheckOn());
}

void SolverState::showAcross(bool across) {
    if (across == m_showingAcross)
        return;
    m_showingAcross = across;
    emit showingAcrossChanged(across);
}

void SolverState::setAway(bool away) {
    if (away == m_away)
        return;
    m_away = away;
    // The flag is kept even before start(), which reads it to decide whether the timer may run.
    if (!m_started || m_closed)
        return;
    if (away) {
        m_game->stopTimer();
        save();
    } else {
        m_game->startTimer();
    }
}

QString SolverState::check(Scope scope) {
    return solver_texts::checkResult(m_game->check(scope));
}

void SolverState::save() {
    try {
        Progress::save(*m_game, m_libraryId, m_progressFolder);
        m_saveFailing = false;
    } catch (const std::exception &error) {
        if (!std::exchange(m_saveFailing, true))
            emit notice(QStringLiteral("Could not save your progress: ") + errorMessage(error));
    }
}

void SolverState::_changed() {
    // Starting a running timer begins its delay again: with 800 ms, edits at 0 and 500 ms give one
    // save at 1300 ms.
    m_autosave.start();
    const Word *word = m_game->currentWord();
    if (word == m_lastWord)
        return;
    // Updated before the signals below, so a slot that changes the game again does not announce
    // the same word twice.
    m_lastWord = word;
    if (word && word->across != m_showingAcross)
        showAcross(word->across);
    emit currentWordChanged(word);
}

void SolverState::_solved() {
    save();
    // The game is still inside the edit that solved it: let it finish first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is queued, so close() may have run in the meantime.
            if (!m_closed)
                emit solved();
        },
        Qt::QueuedConnection);
}

} // namespace wordlark

#include "moc_solver_state.cpp"
