/*
 * Lays out a modal dialog as one column: an optional icon, an optional heading, a content area and
 * a row of buttons. The constructor builds this frame, and addMessage() and addAction() fill the
 * two inner layouts afterwards. While the dialog is visible, event() makes it taller when its text
 * needs more room. confirm() combines these parts into a question with two buttons.
 */
#include "app/ui/dialog_frame.h"

#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace wordlark {

namespace {

QIcon glyphIcon(char16_t icon, const QColor &iconColor) {
    // A zero glyph gives a null icon, which the constructor takes as no icon: no space is kept for
    // it and the title is aligned left instead of centred.
    if (!icon)
        return {};
    return Icons::icon(icon, iconColor.isValid() ? iconColor : currentTheme().scheme.onSecondaryContainer);
}

} // namespace

DialogFrame::DialogFrame(QWidget *parent, const QString &title, char16_t icon, const QColor &iconColor)
    : DialogFrame(parent, title, glyphIcon(icon, iconColor)) {}

DialogFrame::DialogFrame(QWidget *parent, const QString &title, const QIcon &icon, int iconSize)
    : QDialog(parent), m_content(new QVBoxLayout), m_actions(new QHBoxLayout) {
    setPlainWindowTitle(this, title);
    setModal(true);
    setMinimumWidth(360);
    setMaximumWidth(560);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    const Qt::Alignment titleAlignment = icon.isNull() ? Qt::AlignLeft : Qt::AlignHCenter;
    if (!icon.isNull()) {
        auto *glyph = new QLabel(this);
        glyph->setObjectName(QStringLiteral("dialogIcon"));
        glyph->setPixmap(icon.pixmap(iconSize, iconSize));
        glyph->setAlignment(Qt::AlignHCenter);
        column->addWidget(glyph);
        column->addSpacing(14);
    }
    // An empty title makes no heading, so a later setTitle() changes only the window title.
    if (!title.isEmpty()) {
        m_heading = new PlainLabel(title, this);
        m_heading->setProperty("role", QStringLiteral("title"));
        m_heading->setFont(uiFont(22, QFont::DemiBold));
        m_heading->setAlignment(titleAlignment);
        m_heading->setWordWrap(true);
        column->addWidget(m_heading);
        column->addSpacing(14);
    }

    m_content->setSpacing(12);
    column->addLayout(m_content);
    column->addSpacing(22);

    m_actions->setSpacing(8);
    // The stretch comes first and pushes the buttons to the right, in the order they are added.
    m_actions->addStretch(1);
    column->addLayout(m_actions);
}

QLabel *DialogFrame::addMessage(const QString &text, Qt::Alignment alignment) {
    auto *label = new PlainLabel(text, this);
    label->setFont(uiFont(15));
    label->setWordWrap(true);
    label->setAlignment(alignment);
    m_content->addWidget(label);
    return label;
}

QPushButton *DialogFrame::addAction(const QString &label, ActionKind kind, int result) {
    // Closes the dialog with this result. The overload that takes a function leaves closing to
    // that function.
    return addAction(label, kind, [this, result] { done(result); });
}

QPushButton *DialogFrame::addAction(const QString &label, ActionKind kind, std::function<void()> action) {
    auto *button = new QPushButton(label, this);
    button->setCursor(Qt::PointingHandCursor);
    // An auto-default button takes over Enter when it has the focus; switched off, Enter stays
    // with the filled button, the default.
    button->setAutoDefault(false);
    if (kind == ActionKind::Filled) {
        style::setVariant(button, "filled");
        button->setDefault(true);
    }
    connect(button, &QPushButton::clicked, this, std::move(action));
    m_actions->addWidget(button);
    return button;
}

void DialogFrame::setTitle(const QString &title) {
    setPlainWindowTitle(this, title);
    if (m_heading)
        m_heading->setText(title);
}

QString DialogFrame::title() const {
    return m_heading ? m_heading->text() : windowTitle();
}

void DialogFrame::setDismissible(bool dismissible) {
    m_dismissible = dismissible;
    // Changing a window flag hides a window that is already on screen, so this belongs before the
    // dialog is shown.
    setWindowFlag(Qt::WindowCloseButtonHint, dismissible);
}

bool DialogFrame::event(QEvent *event) {
    const bool handled = QDialog::event(event);
    // A shown window keeps its height when its wrapped content grows (an error
    // line appears), squeezing every text in it: grow to fit, within the screen.
    if (event->type() == QEvent::LayoutRequest && isVisible() && layout() && layout()->hasHeightForWidth()) {
        // Only ever grows, so a height the user has enlarged is kept. If the text needs 900 and
        // the screen offers 800, the dialog becomes 800 high.
        int needed = layout()->totalHeightForWidth(width());
        if (const QScreen *shown = screen())
            needed = std::min(needed, shown->availableGeometry().height());
        if (needed > height())
            resize(width(), needed);
    }
    return handled;
}

void DialogFrame::keyPressEvent(QKeyEvent *event) {
    // QDialog would close on Escape, so the key is accepted here and not passed on.
    if (event->key() == Qt::Key_Escape && !m_dismissible) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool confirm(QWidget *parent, const QString &title, const QString &message, const QString &confirmLabel) {
    auto *dialog = new DialogFrame(parent, title);
    dialog->addMessage(message);
    dialog->addAction(QStringLiteral("Cancel"), DialogFrame::ActionKind::Text, QDialog::Rejected);
    // The filled action is the default button, so Enter confirms while Cancel has to be chosen.
    dialog->addAction(confirmLabel, DialogFrame::ActionKind::Filled, QDialog::Accepted);
    return acceptedModally(dialog);
}

} // namespace wordlark

#include "moc_dialog_frame.cpp"
