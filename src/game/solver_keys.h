#pragma once

#include <QString>
#include <Qt>

#include <optional>

class QKeyEvent;

namespace wordlark {

class Game;

// What a physical key does on the solver page.
struct SolverKey {
    enum class Command {
        move,
        backspace,
        clearSquare,
        nextWord,
        previousWord,
        toggleDirection,
        rebus,
        togglePencil,
        type,
        nothing, // the page takes the key but does nothing (a repeated full stop)
    };

    Command command = Command::nothing;
    int rowDelta = 0;
    int columnDelta = 0;
    QString text; // for type: one letter or digit

    bool operator==(const SolverKey &) const = default;
};

// The page's action for a key press or auto-repeat, or none when the page
// leaves the key to others (Ctrl, Alt and Meta combinations, unknown keys).
std::optional<SolverKey> solverKey(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                   bool autoRepeat);
std::optional<SolverKey> solverKey(const QKeyEvent &event);

// Runs the key on the game. The rebus dialog belongs to the page, so `rebus`
// does nothing here.
void runSolverKey(Game &game, const SolverKey &key);

} // namespace wordlark
