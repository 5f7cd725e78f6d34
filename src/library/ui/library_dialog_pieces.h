#pragma once

#include "app/ui/modal_dialog.h"
#include <QDialog>

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace wordlark {

// Small pieces shared by the library's dialogs, in the theme in force.

// Gives a dialog its preferred width, narrowed to fit a small window beneath it.
void fitDialogWidth(QDialog *dialog, int preferred);
// A section heading, shown in capitals.
QLabel *makeSectionHeading(const QString &text, QWidget *parent);
// A note in small secondary text, wrapped.
QLabel *makeNote(const QString &text, QWidget *parent);
// A wrapped line in the error colour, hidden while it has no text.
QLabel *makeErrorLine(QWidget *parent);
// Sets the text of an error line and shows it, or hides it when `text` is empty.
void setErrorLine(QLabel *line, const QString &text);
// A text field with a leading icon.
QLineEdit *makeIconField(char16_t icon, QWidget *parent);
// An outlined button with a leading icon.
QPushButton *makeOutlinedButton(char16_t icon, const QString &label, QWidget *parent);

} // namespace wordlark
