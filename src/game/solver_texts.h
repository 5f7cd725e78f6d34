#pragma once

#include <QString>

namespace wordlark {

class Game;

// The texts of the solver page that depend on its state.
namespace solver_texts {

// The notice for a full grid that is not right.
QString fullButWrong();

// The notice after a check that marked `wrong` letters.
QString checkResult(int wrong);
// A title, or "Untitled" for an empty one.
QString title(const QString &title);
// A filled fraction as a rounded percentage ("42%").
QString percent(double progress);
// The progress chip and the compact status: "Solved", or the percentage.
QString progress(double progress, bool solved);
// The message of the "Solved!" dialog.
QString solvedMessage(const QString &title, const QString &elapsedText);
// What a screen reader says of a square: its number, the clue it belongs to in
// the direction being solved (else the other), its letter or "empty", and its
// marks. "12, 12 Across: Ocean bird, A, pencil".
QString squareDescription(const Game &game, int index);
// A clue as read aloud: "12 Across: Ocean bird".
QString spokenClue(int number, bool across, const QString &clue);

} // namespace solver_texts
} // namespace wordlark
