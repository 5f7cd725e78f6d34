/*
 * Runs the solving of one puzzle: cuts the grid into words, keeps a text, mark and pencil flag per
 * square, and moves the cursor and the clock. Single edits store their text through storeFill(),
 * which keeps m_filledCount in step. Local ones are then reported to onLocalEdit, while remote
 * ones are not, so an edit does not echo back. Typing, revealing and remote edits end in
 * _checkDone(), which looks at the answers only once the count says the grid is full. After a
 * solve, typing, erasing and unsure toggles do nothing.
 */
#include "game/game.h"

#include <QTimer>

#include <stdexcept>

namespace wordlark {

std::optional<QString> cellValue(const QString &value) {
    if (value.size() > 10)
        return std::nullopt;
    const QString upper = value.toUpper();
    // Upper-casing can lengthen a text (ß becomes SS), so the length is tested again.
    if (upper.size() > 10)
        return std::nullopt;
    // Plain range tests keep accented letters and non-Latin digits out, which QChar::isLetter()
    // would let in. An empty text passes and comes back as an empty string, not as nothing.
    for (const QChar c : upper) {
        const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit)
            return std::nullopt;
    }
    return upper;
}

// buildWords() has to run first: it fills m_numbers, from which the cursor's start is taken.
Game::Game(const PuzFile &puz, Clock &clock, QObject *parent) : QObject(parent), m_puz(puz), m_clock(clock) {
    buildWords();
    const int n = squareCount();
    m_fill = QStringList(n);
    m_marks = QList<Mark>(n, Mark::none);
    m_pencil = QList<bool>(n, false);
    for (int i = 0; i < n; ++i) {
        if (!isBlack(i))
            ++m_whiteCount;
    }
    // The cursor starts on the first numbered square, or stays at 0 when there is none.
    for (int i = 0; i < n; ++i) {
        if (m_numbers.at(i) > 0) {
            m_cursor = i;
            break;
        }
    }

    // The ticker only announces that time has passed; elapsedSeconds() reads the clock, so late or
    // missed ticks do not distort the time.
    m_ticker = new QTimer(this);
    m_ticker->setInterval(std::chrono::seconds(1));
    connect(m_ticker, &QTimer::timeout, this, [this] { emit tickChanged(++m_tick); });
}

Game::~Game() = default;

void Game::buildWords() {
    const Numbering numbering = m_puz.number();
    m_numbers = numbering.numbers;
    const int width = m_puz.width();
    const int height = m_puz.height();

    // Gathers squares from `start` until a block or the grid's edge. In a grid 5 wide, start 7 is
    // row 1, column 2, and an open row gives 7, 8, 9 across.
    auto collect = [&](int start, bool across) {
        Word word;
        word.number = m_numbers.at(start);
        word.across = across;
        int row = start / width;
        int column = start % width;
        while (row < height && column < width && !isBlack(row * width + column)) {
            word.cells.append(row * width + column);
            across ? ++column : ++row;
        }
        return word;
    };

    // Across and down words are gathered apart, then laid out in one vector
    // (across first) before any pointer into it is taken.
    std::vector<Word> across;
    std::vector<Word> down;
    for (int i = 0; i < squareCount(); ++i) {
        const int number = m_numbers.at(i);
        if (number <= 0)
            continue;
        // A number becomes a word only in a direction for which the numbering has a clue, so a
        // square may have no word in one direction or in both.
        if (const auto clue = numbering.across.find(number); clue != numbering.across.end()) {
            across.push_back(collect(i, true));
            across.back().clue = clue->second;
        }
        if (const auto clue = numbering.down.find(number); clue != numbering.down.end()) {
            down.push_back(collect(i, false));
            down.back().clue = clue->second;
        }
    }
    // Taken before the move below empties the vector. It marks where the down words begin.
    m_acrossCount = across.size();
    m_words = std::move(across);
    m_words.insert(m_words.end(), std::make_move_iterator(down.begin()), std::make_move_iterator(down.end()));

    m_acrossOf = QList<const Word *>(squareCount(), nullptr);
    m_downOf = QList<const Word *>(squareCount(), nullptr);
    for (const Word &word : m_words) {
        for (const int cell : word.cells)
            (word.across ? m_acrossOf : m_downOf)[cell] = &word;
    }
}

// stopTimer() banks the running time first, so elapsedSeconds() stays right afterwards. The flag
// then silences notify() and keeps startTimer() from running again.
void Game::dispose() {
    stopTimer();
    onLocalEdit = nullptr;
    onSolved = nullptr;
    onFullButWrong = nullptr;
    m_disposed = true;
    disconnect(this, nullptr, nullptr, nullptr);
}

// --- Reading ---------------------------------------------------------------

bool Game::isCorrect(int index) const {
    const QString value = m_fill.at(index).toUpper();
    if (value.isEmpty())
        return false;
    const QString &answer = m_puz.answers().at(index);
    // A square with a longer answer also accepts its first letter: for HEART both HEART and H are
    // right, but HE is not.
    return value == answer || (answer.size() >= 2 && value == answer.left(1));
}

// Falls back to the other direction when the cursor's square has no word in the chosen one; null
// means it has none at all.
const Word *Game::currentWord() const {
    const Word *preferred = m_across ? m_acrossOf.at(m_cursor) : m_downOf.at(m_cursor);
    if (preferred)
        return preferred;
    return m_across ? m_downOf.at(m_cursor) : m_acrossOf.at(m_cursor);
}

// There is no fallback here, so when currentWord() has fallen back, both return the same word.
// Callers that tell them apart must test for the current word first.
const Word *Game::crossingWord() const {
    return m_across ? m_downOf.at(m_cursor) : m_acrossOf.at(m_cursor);
}

bool Game::wordFilled(const Word &word) const {
    for (const int cell : word.cells) {
        if (m_fill.at(cell).isEmpty())
            return false;
    }
    return true;
}

double Game::progress() const {
    // A grid without white squares reports 0 instead of dividing by zero.
    return m_whiteCount == 0 ? 0.0 : double(m_filledCount) / m_whiteCount;
}

bool Game::hasWord(int index, bool across) const {
    return (across ? m_acrossOf : m_downOf).at(index) != nullptr;
}

// --- Whole-state replacement -----------------------------------------------

void Game::setFill(const QStringList &fill) {
    if (fill.size() != squareCount())
        throw std::invalid_argument("fill needs one entry per square");
    // Counts afresh, as the whole fill is replaced; later single changes adjust this count through
    // storeFill().
    m_filledCount = 0;
    for (int i = 0; i < squareCount(); ++i) {
        m_fill[i] = isBlack(i) ? QString() : fill.at(i);
        if (!m_fill.at(i).isEmpty())
            ++m_filledCount;
    }
}

void Game::setMarks(const QList<Mark> &marks) {
    if (marks.size() != squareCount())
        throw std::invalid_argument("marks need one entry per square");
    m_marks = marks;
}

// Reads m_fill, so the fill must be set first: flags for squares that are still empty are dropped.
void Game::setPencil(const QList<bool> &pencil) {
    if (pencil.size() != squareCount())
        throw std::invalid_argument("pencil needs one entry per square");
    for (int i = 0; i < squareCount(); ++i)
        m_pencil[i] = pencil.at(i) && !m_fill.at(i).isEmpty();
}

void Game::setCursor(int index) {
    if (isWhite(index))
        m_cursor = index;
}

// Takes over a solve that is already known, so onSolved is not called.
void Game::setSolved(bool solved) {
    if (!solved)
        return;
    m_solved = true;
    stopTimer();
}

// --- Squares ----------------------------------------------------------------

void Game::storeFill(int index, const QString &value) {
    // Must run before the assignment, as it compares with the old text: A into an empty square
    // adds 1, B over A adds 0, and clearing takes 1 away.
    m_filledCount += int(!value.isEmpty()) - int(!m_fill.at(index).isEmpty());
    m_fill[index] = value;
}

// Blocks and revealed squares are left alone and not reported. An explicit mark wins; otherwise
// autocheck judges a filled square, and in all other cases an old wrong mark is cleared.
void Game::_set(int index, const QString &value, std::optional<Mark> mark, std::optional<bool> unsure) {
    if (m_marks.at(index) == Mark::revealed || isBlack(index))
        return;
    // The text goes in before the mark is chosen, because isCorrect() reads it from m_fill.
    storeFill(index, value);
    if (mark)
        m_marks[index] = *mark;
    else if (m_autocheck && !value.isEmpty())
        m_marks[index] = isCorrect(index) ? Mark::none : Mark::wrong;
    else
        m_marks[index] = Mark::none;
    // A given flag overrides pencil mode, which lets check() keep the square's own flag. An empty
    // square is never pencilled.
    m_pencil[index] = !value.isEmpty() && unsure.value_or(m_pencilMode);
    _sendLocal(index);
}

// Reports the square as stored, so it must be called after text, mark and flag have all been
// updated.
void Game::_sendLocal(int index) {
    if (onLocalEdit)
        onLocalEdit(CellEdit{index, m_fill.at(index), m_marks.at(index), m_pencil.at(index)});
}

void Game::notify() {
    if (!m_disposed)
        emit changed();
}

// --- Local editing ----------------------------------------------------------

void Game::type(const QString &text) {
    if (m_solved || isBlack(m_cursor))
        return;
    // A revealed square cannot be overtyped; the cursor just moves past it.
    if (m_marks.at(m_cursor) == Mark::revealed) {
        _advance();
    } else {
        _set(m_cursor, text.toUpper());
        // Moves on before the completion test, so the callbacks of _checkDone() see the cursor in
        // its new place.
        _advance();
        _checkDone();
    }
    notify();
}

void Game::_advance() {
    const Word *word = currentWord();
    if (!word)
        return;
    const QList<int> &cells = word->cells;
    // Always found, since currentWord() is looked up from the cursor's own square.
    const qsizetype p = cells.indexOf(m_cursor);
    // Looks for an empty square after the cursor, then from the word's start up to it. With cells
    // 5 to 8, the cursor on 7 and only 5 empty, it goes to 5. If no other square is empty, the
    // plain step below applies, which stops at the word's end.
    if (m_skipFilled) {
        for (qsizetype k = p + 1; k < cells.size(); ++k) {
            if (m_fill.at(cells.at(k)).isEmpty()) {
                m_cursor = cells.at(k);
                return;
            }
        }
        for (qsizetype k = 0; k < p; ++k) {
            if (m_fill.at(cells.at(k)).isEmpty()) {
                m_cursor = cells.at(k);
                return;
            }
        }
    }
    if (p + 1 < cells.size())
        m_cursor = cells.at(p + 1);
}

void Game::backspace() {
    if (m_solved)
        return;
    // A filled square is cleared in place; otherwise the cursor steps back and clears there.
    // _set() leaves a revealed square intact, so repeated presses walk back over it. At the word's
    // first square nothing moves.
    if (!isBlack(m_cursor) && !m_fill.at(m_cursor).isEmpty() && m_marks.at(m_cursor) != Mark::revealed) {
        _set(m_cursor, QString());
    } else if (const Word *word = currentWord()) {
        const qsizetype p = word->cells.indexOf(m_cursor);
        if (p > 0) {
            m_cursor = word->cells.at(p - 1);
            _set(m_cursor, QString());
        }
    }
    notify();
}

void Game::clearSquare() {
    if (m_solved)
        return;
    _set(m_cursor, QString());
    notify();
}

void Game::toggleUnsure(int index) {
    if (m_solved || !isWhite(index) || m_fill.at(index).isEmpty() || m_marks.at(index) == Mark::revealed)
        return;
    // Flips the flag directly, because _set() would also recompute the mark.
    m_pencil[index] = !m_pencil.at(index);
    _sendLocal(index);
    notify();
}

void Game::togglePencilMode() {
    m_pencilMode = !m_pencilMode;
    notify();
}

QList<int> Game::_cells(Scope scope) const {
    switch (scope) {
    case Scope::square:
        return isBlack(m_cursor) ? QList<int>() : QList<int>{m_cursor};
    case Scope::word:
        if (const Word *word = currentWord())
            return word->cells;
        // Without a word in either direction, the word scope shrinks to the square under the
        // cursor.
        return _cells(Scope::square);
    case Scope::puzzle: {
        QList<int> cells;
        cells.reserve(m_whiteCount);
        for (int i = 0; i < squareCount(); ++i) {
            if (!isBlack(i))
                cells.append(i);
        }
        return cells;
    }
    }
    return {};
}

int Game::check(Scope scope) {
    int count = 0;
    for (const int i : _cells(scope)) {
        if (m_fill.at(i).isEmpty() || m_marks.at(i) == Mark::revealed || isCorrect(i))
            continue;
        // Writes the same text back with its pencil flag, so that only the mark changes and the
        // edit is reported. Squares already marked wrong are counted and sent again.
        _set(i, m_fill.at(i), Mark::wrong, m_pencil.at(i));
        ++count;
    }
    notify();
    return count;
}

void Game::reveal(Scope scope) {
    for (const int i : _cells(scope)) {
        // Correct squares keep their text and mark, including one that holds just the first letter
        // of a longer answer.
        if (isCorrect(i))
            continue;
        storeFill(i, m_puz.answers().at(i));
        m_marks[i] = Mark::revealed;
        m_pencil[i] = false;
        _sendLocal(i);
    }
    // Tested once after the loop, so a reveal that fills many squares leads to at most one
    // callback.
    _checkDone();
    notify();
}

// --- Navigation -------------------------------------------------------------

void Game::fixDirection() {
    // The order matters: a square without an across word turns to down, and one without either
    // word ends up across again.
    if (m_across && !hasWord(m_cursor, true))
        m_across = false;
    if (!m_across && !hasWord(m_cursor, false))
        m_across = true;
}

void Game::move(int rowDelta, int columnDelta) {
    if (rowDelta == 0 && columnDelta == 0)
        return;
    const bool requestedAcross = columnDelta != 0;
    // An arrow along the other axis first turns the direction and leaves the cursor in place;
    // without a word that way it moves at once.
    if (requestedAcross != m_across && hasWord(m_cursor, requestedAcross)) {
        m_across = requestedAcross;
        notify();
        return;
    }
    const int width = m_puz.width();
    int row = m_cursor / width;
    int column = m_cursor % width;
    do {
        row += rowDelta;
        column += columnDelta;
        // Row and column are tracked apart so that a step right from the last column ends here
        // instead of wrapping to the next row. Nothing has changed yet, so no signal is sent.
        if (row < 0 || row >= m_puz.height() || column < 0 || column >= width)
            return;
    } while (isBlack(row * width + column));
    m_cursor = row * width + column;
    fixDirection();
    notify();
}

void Game::selectCell(int index) {
    if (!isWhite(index))
        return;
    if (index == m_cursor) {
        // toggleDirection() sends its own signal, hence the return before notify().
        toggleDirection();
        return;
    }
    m_cursor = index;
    fixDirection();
    notify();
}

void Game::toggleDirection() {
    if (!hasWord(m_cursor, !m_across))
        return;
    m_across = !m_across;
    notify();
}

void Game::nextWord(bool backwards) {
    const auto count = qsizetype(m_words.size());
    if (count == 0)
        return;
    const Word *current = currentWord();
    // currentWord() points into m_words, so the pointer difference is its index.
    qsizetype position = current ? current - m_words.data() : 0;
    const qsizetype step = backwards ? -1 : 1;
    // At most one full round: if every word is filled, the last step lands on the starting word
    // again.
    for (qsizetype tries = 0; tries < count; ++tries) {
        // Adding count keeps the value from going negative: with 30 words, one step back from 0
        // gives 29 % 30 = 29.
        position = (position + step + count) % count;
        if (!m_skipFilled || !wordFilled(m_words.at(position)))
            break;
    }
    selectWord(m_words.at(position));
}

void Game::selectWord(const Word &word) {
    if (word.cells.isEmpty())
        return;
    m_across = word.across;
    // The first square is the fallback for a full word; the loop prefers the first empty one.
    m_cursor = word.cells.first();
    for (const int cell : word.cells) {
        if (m_fill.at(cell).isEmpty()) {
            m_cursor = cell;
            break;
        }
    }
    notify();
}

// --- Remote editing ---------------------------------------------------------

void Game::applyRemote(const CellEdit &edit) {
    // The session validates edits; a square outside the grid must still never
    // be written.
    if (!isWhite(edit.index))
        return;
    // Bypasses _set(): the sender's mark stands as given, even over a revealed square, and
    // onLocalEdit is not called.
    storeFill(edit.index, edit.value);
    m_marks[edit.index] = edit.mark;
    m_pencil[edit.index] = !edit.value.isEmpty() && edit.pencil;
    _checkDone();
    notify();
}

// --- Completion -------------------------------------------------------------

void Game::_checkDone() {
    // A grid that is no longer full clears the flag, so filling it again wrongly is reported anew.
    // While it stays full and wrong, further edits are silent.
    if (m_solved || m_filledCount < m_whiteCount) {
        m_wrongNotified = false;
        return;
    }
    for (int i = 0; i < squareCount(); ++i) {
        if (isBlack(i) || isCorrect(i))
            continue;
        if (!m_wrongNotified) {
            m_wrongNotified = true;
            if (onFullButWrong)
                onFullButWrong();
        }
        return;
    }
    m_solved = true;
    // The state is final and the time banked before the callback runs, so onSolved can read both.
    stopTimer();
    if (onSolved)
        onSolved();
}

// --- Timer ------------------------------------------------------------------

void Game::startTimer() {
    // A timer already running is left alone, since a new start point would lose the time since the
    // old one.
    if (m_solved || m_runningSinceMs || m_disposed)
        return;
    m_runningSinceMs = m_clock.monotonicMs();
    m_ticker->start();
}

void Game::stopTimer() {
    if (!m_runningSinceMs)
        return;
    // Must come before the reset, after which elapsedSeconds() would return only the old base.
    m_baseSeconds = elapsedSeconds();
    m_runningSinceMs.reset();
    m_ticker->stop();
}

int Game::elapsedSeconds() const {
    if (!m_runningSinceMs)
        return m_baseSeconds;
    // Whole seconds only: base 60, started at 1000 ms and read at 4900 ms, gives 60 + 3 = 63.
    return m_baseSeconds + int((m_clock.monotonicMs() - *m_runningSinceMs) / 1000);
}

void Game::setElapsedSeconds(int seconds) {
    m_baseSeconds = seconds;
    // Moves the start point to now, so the time already run is not added to the new value.
    if (m_runningSinceMs)
        m_runningSinceMs = m_clock.monotonicMs();
}

void Game::setTickInterval(std::chrono::milliseconds interval) {
    m_ticker->setInterval(interval);
}

} // namespace wordlark

#include "moc_game.cpp"
