#pragma once

#include "base/clock.h"
#include "game/word.h"
#include "puzzle/puz_file.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QTimer;

namespace wordlark {

// The mark of a square, stored and sent by index.
enum class Mark { none = 0, wrong = 1, revealed = 2 };

// The reach of a check or reveal.
enum class Scope { square = 0, word = 1, puzzle = 2 };

// One square's new state, as reported to a session and taken from one.
struct CellEdit {
    int index = 0;
    QString value;
    Mark mark = Mark::none;
    bool pencil = false;

    bool operator==(const CellEdit &) const = default;
};

// The upper-cased text when `value` is at most 10 characters of A-Z and 0-9
// once upper-cased; nothing otherwise. Every square text from a file or a peer
// passes here.
std::optional<QString> cellValue(const QString &value);

// The live solving state of one puzzle. Every operation that changes state
// emits changed() once at its end; the timer announces seconds through
// tickChanged() instead.
class Game : public QObject {
    Q_OBJECT

public:
    explicit Game(const PuzFile &puz, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~Game() override;

    // Stops the timer, forgets the callbacks and sends no more signals.
    void dispose();

    // Reading.
    const PuzFile &puz() const { return m_puz; }
    Clock &clock() const { return m_clock; }
    int squareCount() const { return m_puz.squareCount(); }
    const QList<int> &numbers() const { return m_numbers; }
    // The word a square belongs to in each direction; null for none.
    const Word *acrossOf(int index) const { return m_acrossOf.at(index); }
    const Word *downOf(int index) const { return m_downOf.at(index); }
    // Across words in number order, then down words in number order.
    const std::vector<Word> &allWords() const { return m_words; }
    std::span<const Word> acrossWords() const { return {m_words.data(), m_acrossCount}; }
    std::span<const Word> downWords() const {
        return {m_words.data() + m_acrossCount, m_words.size() - m_acrossCount};
    }
    const QStringList &fill() const { return m_fill; }
    const QList<Mark> &marks() const { return m_marks; }
    const QList<bool> &pencil() const { return m_pencil; }
    int cursor() const { return m_cursor; }
    bool across() const { return m_across; }
    bool solved() const { return m_solved; }
    bool skipFilled() const { return m_skipFilled; }
    bool autocheck() const { return m_autocheck; }
    bool pencilMode() const { return m_pencilMode; }
    int tick() const { return m_tick; }

    bool isBlack(int index) const { return m_puz.isBlock(index); }
    bool isCorrect(int index) const;
    const Word *currentWord() const;
    const Word *crossingWord() const;
    bool wordFilled(const Word &word) const;
    int whiteCount() const { return m_whiteCount; }
    int filledCount() const { return m_filledCount; }
    double progress() const;

    // Settings from the page; they change no square and send no signal.
    void setSkipFilled(bool on) { m_skipFilled = on; }
    void setAutocheck(bool on) { m_autocheck = on; }

    // Whole-state replacement by the progress loader and a joining session.
    // Lists must have one entry per square (std::invalid_argument otherwise);
    // blocks are forced empty and unpencilled. No signal: the caller decides.
    void setFill(const QStringList &fill);
    void setMarks(const QList<Mark> &marks);
    void setPencil(const QList<bool> &pencil);
    // Ignored for an index outside the grid or on a block.
    void setCursor(int index);
    void setAcross(bool across) { m_across = across; }
    // Solved never goes back to false.
    void setSolved(bool solved);

    // Local editing.
    void type(const QString &text);
    void backspace();
    void clearSquare();
    void toggleUnsure(int index);
    void togglePencilMode();
    int check(Scope scope);
    void reveal(Scope scope);

    // Navigation.
    void move(int rowDelta, int columnDelta);
    void selectCell(int index);
    void toggleDirection();
    void nextWord(bool backwards = false);
    void selectWord(const Word &word);

    // Another player's edit, already validated by the session.
    void applyRemote(const CellEdit &edit);

    // Timer: none of these emit changed().
    void startTimer();
    void stopTimer();
    bool timerRunning() const { return m_runningSinceMs.has_value(); }
    int elapsedSeconds() const;
    void setElapsedSeconds(int seconds);
    // Tests shorten the one-second tick.
    void setTickInterval(std::chrono::milliseconds interval);

    // Called when set: each local change of a square, a solve, and a full grid
    // that is not right (once per full grid).
    std::function<void(const CellEdit &)> onLocalEdit;
    std::function<void()> onSolved;
    std::function<void()> onFullButWrong;

signals:
    void changed();
    void tickChanged(int tick);

private:
    void buildWords();
    void storeFill(int index, const QString &value);
    void _set(int index, const QString &value, std::optional<Mark> mark = std::nullopt,
              std::optional<bool> unsure = std::nullopt);
    void _sendLocal(int index);
    void _advance();
    void _checkDone();
    QList<int> _cells(Scope scope) const;
    void fixDirection();
    bool hasWord(int index, bool across) const;
    bool isWhite(int index) const { return index >= 0 && index < squareCount() && !isBlack(index); }
    void notify();

    PuzFile m_puz;
    Clock &m_clock;
    QList<int> m_numbers;
    // Words never move after construction, so the per-square pointers stay valid.
    std::vector<Word> m_words;
    size_t m_acrossCount = 0;
    QList<const Word *> m_acrossOf;
    QList<const Word *> m_downOf;
    int m_whiteCount = 0;

    QStringList m_fill;
    QList<Mark> m_marks;
    QList<bool> m_pencil;
    int m_filledCount = 0;
    int m_cursor = 0;
    bool m_across = true;
    bool m_solved = false;
    bool m_skipFilled = true;
    bool m_autocheck = false;
    bool m_pencilMode = false;
    bool m_wrongNotified = false;
    bool m_disposed = false;

    int m_baseSeconds = 0;
    std::optional<qint64> m_runningSinceMs;
    QTimer *m_ticker = nullptr;
    int m_tick = 0;
};

} // namespace wordlark
