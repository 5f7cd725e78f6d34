/*
 * Maps key presses to solver commands and carries those commands out on a game. The mapping
 * depends only on its arguments, and running is a separate step, so the page can inspect a command
 * and handle the rebus one itself before anything changes. Named keys are matched by key code
 * first, and whatever remains is judged by the text it produces.
 */
#include "game/solver_keys.h"

#include "game/game.h"

#include <QKeyEvent>

namespace wordlark {

namespace {

SolverKey command(SolverKey::Command command) {
    return SolverKey{command, 0, 0, {}};
}

SolverKey move(int rowDelta, int columnDelta) {
    return SolverKey{SolverKey::Command::move, rowDelta, columnDelta, {}};
}

// Accepts a single ASCII letter or digit of either case; an accented letter, a longer text or an
// empty one is refused.
bool isTypable(const QString &text) {
    if (text.size() != 1)
        return false;
    const char16_t c = text.at(0).unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

std::optional<SolverKey> solverKey(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                   bool autoRepeat) {
    // Tested before the switch, so even an arrow key with Ctrl held is left to others. Shift and
    // the keypad flag pass through.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Left:
        return move(0, -1);
    case Qt::Key_Right:
        return move(0, 1);
    case Qt::Key_Up:
        return move(-1, 0);
    case Qt::Key_Down:
        return move(1, 0);
    case Qt::Key_Backspace:
        return command(SolverKey::Command::backspace);
    case Qt::Key_Delete:
        return command(SolverKey::Command::clearSquare);
    // Qt usually reports Shift+Tab as Backtab, and the Tab case below covers a plain Tab code that
    // arrives with Shift.
    case Qt::Key_Backtab:
        return command(SolverKey::Command::previousWord);
    case Qt::Key_Tab:
        return command(modifiers & Qt::ShiftModifier ? SolverKey::Command::previousWord
                                                     : SolverKey::Command::nextWord);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return command(SolverKey::Command::nextWord);
    case Qt::Key_Space:
        return command(SolverKey::Command::toggleDirection);
    case Qt::Key_Escape:
    case Qt::Key_Insert:
        return command(SolverKey::Command::rebus);
    case Qt::Key_Period:
        // Held down, the full stop must not flicker pencil mode on and off.
        return command(autoRepeat ? SolverKey::Command::nothing : SolverKey::Command::togglePencil);
    case Qt::Key_Comma:
        // Keypads of decimal-comma layouts send a comma for the decimal point.
        if (keypad)
            return command(autoRepeat ? SolverKey::Command::nothing : SolverKey::Command::togglePencil);
        // A comma from the main keys ends up with no command, since the text check below refuses
        // it.
        break;
    default:
        break;
    }
    if (isTypable(text))
        return SolverKey{SolverKey::Command::type, 0, 0, text};
    return std::nullopt;
}

std::optional<SolverKey> solverKey(const QKeyEvent &event) {
    return solverKey(event.key(), event.modifiers(), event.text(), event.isAutoRepeat());
}

void runSolverKey(Game &game, const SolverKey &key) {
    switch (key.command) {
    case SolverKey::Command::move:
        game.move(key.rowDelta, key.columnDelta);
        break;
    case SolverKey::Command::backspace:
        game.backspace();
        break;
    case SolverKey::Command::clearSquare:
        game.clearSquare();
        break;
    case SolverKey::Command::nextWord:
        game.nextWord();
        break;
    case SolverKey::Command::previousWord:
        // The same call as for the next word, with the flag turning it backwards.
        game.nextWord(true);
        break;
    case SolverKey::Command::toggleDirection:
        game.toggleDirection();
        break;
    case SolverKey::Command::togglePencil:
        game.togglePencilMode();
        break;
    case SolverKey::Command::type:
        game.type(key.text);
        break;
    case SolverKey::Command::rebus:
    case SolverKey::Command::nothing:
        break;
    }
}

} // namespace wordlark
