/*
 * Builds the small styled widgets that the library's dialogs have in common and sizes those
 * dialogs. The make functions return widgets owned by the given parent and read fonts and colours
 * from the theme once, when called. An error line starts hidden; setErrorLine then keeps its text
 * and visibility in step.
 */
#include "library/ui/library_dialog_pieces.h"

#include "app/ui/icons.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace wordlark {

namespace {} // namespace

void fitDialogWidth(QDialog *dialog, int preferred) {
    constexpr int kWindowMargin = 16;
    const QWidget *host = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // For a preferred width of 520, a window 400 wide gives 400 - 32 = 368, and one 320 wide gives
    // 288, which is raised to 300. `preferred` must be at least 300, since std::clamp needs
    // ordered bounds.
    const int room = host ? host->width() - 2 * kWindowMargin : preferred;
    dialog->setMinimumWidth(0);
    dialog->setFixedWidth(std::clamp(room, 300, preferred));
}

QLabel *makeSectionHeading(const QString &text, QWidget *parent) {
    auto *label = new PlainLabel(text, parent);
    QFont font = uiFont(12, QFont::Bold);
    // Capitals come from the font, so text() still gives the original spelling.
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    setTextColor(label, currentTheme().scheme.primary);
    return label;
}

QLabel *makeNote(const QString &text, QWidget *parent) {
    auto *label = new PlainLabel(text, parent);
    label->setFont(uiFont(13));
    label->setWordWrap(true);
    return label;
}

QLabel *makeErrorLine(QWidget *parent) {
    auto *label = new PlainLabel(parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setFont(uiFont(13, QFont::DemiBold));
    label->setWordWrap(true);
    setTextColor(label, currentTheme().scheme.error);
    label->hide();
    return label;
}

void setErrorLine(QLabel *line, const QString &text) {
    line->setText(text);
    // A hidden label takes no room in a layout, so an empty error leaves no gap.
    line->setVisible(!text.isEmpty());
}

QLineEdit *makeIconField(char16_t icon, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setFont(uiFont(15));
    field->addAction(Icons::icon(icon, currentTheme().scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    return field;
}

QPushButton *makeOutlinedButton(char16_t icon, const QString &label, QWidget *parent) {
    auto *button = new QPushButton(Icons::icon(icon, currentTheme().scheme.primary), label, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default otherwise, and Enter could press this one.
    button->setAutoDefault(false);
    button->setIconSize(QSize(18, 18));
    style::setVariant(button, "outlined");
    return button;
}

} // namespace wordlark
