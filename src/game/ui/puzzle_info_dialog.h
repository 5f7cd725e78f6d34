#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace wordlark {

class DialogFrame;
class Game;

// The puzzle's author, date, size, progress, copyright, file and notes.
void showPuzzleInfo(QWidget *parent, const Game &game, const std::optional<QString> &dateLabel,
                    const std::optional<QString> &filePath);
DialogFrame *makePuzzleInfo(QWidget *parent, const Game &game, const std::optional<QString> &dateLabel,
                            const std::optional<QString> &filePath);

// "15 × 15, 78 across and 76 down".
QString puzzleSizeText(const Game &game);
// "42% filled · 12:07", with " · solved" once solved.
QString puzzleProgressText(const Game &game);

} // namespace wordlark
