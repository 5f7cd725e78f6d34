#pragma once

#include <QDialog>
#include <QPointer>

namespace wordlark {

// Runs a dialog made with `new` modally and deletes it. Gives what `take`
// reads from it when it was accepted; an empty answer when it was rejected or
// when its parent window went away meanwhile and took the dialog with it (a
// dialog on the stack would then be deleted twice).
template <typename Dialog, typename Take>
auto askModally(Dialog *dialog, Take take) -> decltype(take(*dialog)) {
    using Answer = decltype(take(*dialog));
    const QPointer<Dialog> guard(dialog);
    const int result = dialog->exec();
    if (!guard)
        return Answer{};
    Answer answer = result == QDialog::Accepted ? take(*dialog) : Answer{};
    delete dialog;
    return answer;
}

// True when the dialog, made with `new`, was accepted; it is deleted either way.
inline bool acceptedModally(QDialog *dialog) {
    return askModally(dialog, [](QDialog &) { return true; });
}

} // namespace wordlark
