#pragma once

#include <QColor>
#include <QDialog>
#include <QIcon>

#include <functional>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace wordlark {

// The common dialog: an optional icon, a title, content and a row of actions.
class DialogFrame : public QDialog {
    Q_OBJECT
public:
    enum class ActionKind { Text, Filled };

    // `icon` 0 shows no icon; an invalid `iconColor` uses the theme's secondary colour.
    // An empty title shows no heading.
    DialogFrame(QWidget *parent, const QString &title, char16_t icon = 0, const QColor &iconColor = {});
    // A dialog headed by a picture (the logo, say) instead of a glyph.
    DialogFrame(QWidget *parent, const QString &title, const QIcon &icon, int iconSize = 32);

    // The column under the title, for the dialog's content.
    QVBoxLayout *content() const { return m_content; }
    // Adds a label with the theme's body style.
    QLabel *addMessage(const QString &text, Qt::Alignment alignment = Qt::AlignLeft);
    // Adds an action button at the end of the row; pressing it closes the
    // dialog with `result`. A filled action is the default button.
    QPushButton *addAction(const QString &label, ActionKind kind, int result = QDialog::Rejected);
    // Adds a button to the row that runs `action` and leaves the dialog open.
    QPushButton *addAction(const QString &label, ActionKind kind, std::function<void()> action);

    // Changes the heading (and the window title) of a dialog made with a title.
    void setTitle(const QString &title);
    QString title() const;

    // Whether Escape closes the dialog with nothing (it does by default).
    void setDismissible(bool dismissible);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_heading = nullptr;
    QVBoxLayout *m_content;
    QHBoxLayout *m_actions;
    bool m_dismissible = true;
};

// Asks a question with "Cancel" and a filled confirm button; true only when the
// confirm button was pressed.
bool confirm(QWidget *parent, const QString &title, const QString &message, const QString &confirmLabel);

} // namespace wordlark
