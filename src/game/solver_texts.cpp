#include "game/solver_texts.h"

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
    return QString::number(qRound(progress * 100.0)) + QLatin1Char('%');
}

QString progress(double progress, bool solved) {
    return solved ? QStringLiteral("Solved") : percent(progress);
}

QString solvedMessage(const QString &title, const QString &elapsedText) {
    return QStringLiteral("You finished \u201C") + title + QStringLiteral("\u201D in ") + elapsedText +
           QStringLiteral(". How was it?");
}

} // namespace wordlark::solver_texts
