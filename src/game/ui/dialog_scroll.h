#pragma once

class QVBoxLayout;

namespace wordlark {

class DialogFrame;

// Sets the dialog's width, puts a scrolling column into its content and returns
// the column. The dialog grows with its content up to most of the window's height.
QVBoxLayout *addScrollingColumn(DialogFrame *dialog, int dialogWidth);

} // namespace wordlark
