/*
 * Asks for the letters of one square in a single text field, which starts with the square's
 * current text. The field limits what can be typed, and ask() runs the dialog and hands back the
 * text as it was entered, without changing its case.
 */
#include "game/ui/rebus_dialog.h"

#include "app/ui/modal_dialog.h"
#include "app/ui/theme.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace wordlark {

RebusDialog::RebusDialog(QWidget *parent, const QString &current)
    : DialogFrame(parent, QStringLiteral("Enter several letters")), m_field(new QLineEdit(this)) {
    m_field->setObjectName(QStringLiteral("rebusField"));
    m_field->setMaxLength(kMaxLength);
    // The pattern becomes [A-Za-z0-9]{0,10}. Lowercase passes, since the uppercase hint below only
    // guides input methods. Zero characters match as well, so an empty field can be confirmed and
    // gives an empty string, which differs from the nothing of a cancel.
    m_field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,%1}").arg(kMaxLength)), m_field));
    m_field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_field->setPlaceholderText(QStringLiteral("For example: HEART"));
    m_field->setFont(uiFont(18, QFont::DemiBold));
    m_field->setMinimumWidth(280);
    m_field->setText(current);
    content()->addWidget(m_field);
    addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    addAction(QStringLiteral("Enter"), ActionKind::Filled, QDialog::Accepted);
    // Enter in the field presses the default button, the filled "Enter".
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_field->setFocus();
    // With everything selected, the first key typed replaces the old text.
    m_field->selectAll();
}

QString RebusDialog::text() const {
    return m_field->text();
}

std::optional<QString> RebusDialog::ask(QWidget *parent, const QString &current) {
    return askModally(new RebusDialog(parent, current),
                      [](RebusDialog &dialog) { return std::optional<QString>(dialog.text()); });
}

} // namespace wordlark

#include "moc_rebus_dialog.cpp"
