#pragma once

#include <QString>

namespace wordlark {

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

} // namespace solver_texts
} // namespace wordlark
