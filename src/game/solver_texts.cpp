/*
 * Turns the solver's state into the English texts that the player sees or hears. The functions
 * keep no state and build on one another: progress() uses percent(), and squareDescription() uses
 * spokenClue(), which also gives the clue bar its accessible name.
 */
#include "game/solver_texts.h"

#include "game/game.h"

#include <cmath>

namespace wordlark::solver_texts {

QString fullButWrong() {
    return QStringLiteral("Every square is filled, but something isn't right yet.");
}

QString checkResult(int wrong) {
    if (wrong == 0)
        return QStringLiteral("Everything checked is correct.");
    return QString::number(wrong) + QStringLiteral(" wrong ") +
           (wrong == 1 ? QStringLiteral("letter") : QStringLiteral("letters")) + QStringLiteral(" marked.");
}

QString title(const QString &title) {
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

QString percent(double progress) {
    // Rounds to the nearest whole number: 0.424 becomes 42.4 and then "42%".
    return QString::number(qRound(progress * 100.0)) + QLatin1Char('%');
}

QString progress(double progress, bool solved) {
    // The flag alone decides on "Solved"; a fraction of 1.0 without it still reads "100%".
    return solved ? QStringLiteral("Solved") : percent(progress);
}

QString solvedMessage(const QString &title, const QString &elapsedText) {
    return QStringLiteral("You finished \u201C") + title + QStringLiteral("\u201D in ") + elapsedText +
           QStringLiteral(". How was it?");
}

QString spokenClue(int number, bool across, const QString &clue) {
    return QString::number(number) + (across ? QStringLiteral(" Across: ") : QStringLiteral(" Down: ")) +
           clue;
}

QString squareDescription(const Game &game, int index) {
    // An index outside the grid gives an empty text, and the at() calls below rely on this check.
    if (index < 0 || index >= game.squareCount())
        return {};
    if (game.isBlack(index))
        return QStringLiteral("block");
    QStringList parts;
    if (const int number = game.numbers().at(index); number > 0)
        parts.append(QString::number(number));
    // A square can lack a word in one direction, so the lookup may be null. If both are null, the
    // clue is left out.
    const Word *word = game.across() ? game.acrossOf(index) : game.downOf(index);
    if (!word)
        word = game.across() ? game.downOf(index) : game.acrossOf(index);
    if (word)
        parts.append(spokenClue(word->number, word->across, word->clue));
    const QString letter = game.fill().at(index);
    parts.append(letter.isEmpty() ? QStringLiteral("empty") : letter);
    if (game.pencil().at(index))
        parts.append(QStringLiteral("pencil"));
    // A square holds one mark at a time, so at most one of these two texts is added.
    if (game.marks().at(index) == Mark::wrong)
        parts.append(QStringLiteral("marked wrong"));
    else if (game.marks().at(index) == Mark::revealed)
        parts.append(QStringLiteral("revealed"));
    // The list of circles can be shorter than the grid, so its size is checked before at().
    if (const QList<bool> &circles = game.puz().circles(); index < circles.size() && circles.at(index))
        parts.append(QStringLiteral("circled"));
    return parts.join(QStringLiteral(", "));
}

} // namespace wordlark::solver_texts
