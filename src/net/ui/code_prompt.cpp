/*
 * Builds a small dialog with one digit field and returns what was typed once the player chooses
 * Join or presses Enter.
 */
#include "net/ui/code_prompt.h"

#include "app/ui/dialog_frame.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace wordlark {

std::optional<QString> askGameCode(QWidget *parent, const QString &hostName) {
    auto *dialog =
        new DialogFrame(parent, QStringLiteral("Code for ") + hostName + QStringLiteral("'s game"));
    dialog->setObjectName(QStringLiteral("codePrompt"));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("gameCodeField"));
    field->setAlignment(Qt::AlignCenter);
    field->setFont(uiFont(24, QFont::Bold));
    field->setPlaceholderText(QStringLiteral("0000"));
    field->setMaxLength(4);
    // Fewer than four digits, even none, are acceptable input. QLineEdit sends returnPressed only
    // for acceptable text, so Enter works at any length, and the caller has to handle a short or
    // empty code.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
    // This only suggests a number keypad to on-screen keyboards; the validator is what keeps other
    // characters out.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    dialog->content()->addWidget(field);
    auto *helper = new QLabel(QStringLiteral("The code is on the host's Players screen."), dialog);
    helper->setFont(uiFont(13));
    helper->setAlignment(Qt::AlignCenter);
    dialog->content()->addWidget(helper);
    dialog->addAction(QStringLiteral("Cancel"), DialogFrame::ActionKind::Text, QDialog::Rejected);
    dialog->addAction(QStringLiteral("Join"), DialogFrame::ActionKind::Filled, QDialog::Accepted);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();
    // The field is a child of the dialog, so its text has to be read while the dialog still
    // exists.
    return askModally(dialog, [field](DialogFrame &) { return std::optional<QString>(field->text()); });
}

} // namespace wordlark
