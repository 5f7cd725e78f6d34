#pragma once

class QWidget;

namespace wordlark {

// "How to play": pencil marks, the clue list and the rebus, told for the
// layout and the keyboard in use.
void showPlayHelp(QWidget *parent, bool compact, bool onScreenKeyboard);

// The dialog itself, for callers that need it before it runs.
class DialogFrame;
DialogFrame *makePlayHelp(QWidget *parent, bool compact, bool onScreenKeyboard);

} // namespace wordlark
