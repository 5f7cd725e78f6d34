#pragma once

#include "app/ui/dialog_frame.h"

#include <optional>

class QAction;
class QLabel;
class QLineEdit;

namespace wordlark {

// Asks for the passphrase of an encrypted archive. The text is handed back as
// typed and kept nowhere else.
class PasswordDialog : public DialogFrame {
    Q_OBJECT
public:
    // `error` is shown under the field when not empty.
    PasswordDialog(QWidget *parent, const QString &error);

    // The passphrase once unlocked.
    const std::optional<QString> &passphrase() const { return m_passphrase; }

    // Closes with the field's text unless it is empty.
    void unlock();
    // Shows or hides the typed characters.
    void setRevealed(bool revealed);
    bool isRevealed() const;

    QLineEdit *field() const { return m_field; }
    QAction *revealAction() const { return m_reveal; }
    QString errorText() const;

private:
    QLineEdit *m_field;
    QAction *m_reveal;
    QLabel *m_error;
    std::optional<QString> m_passphrase;
};

// Shows the passphrase dialog modally; the passphrase, or nothing when cancelled.
std::optional<QString> askPassphrase(QWidget *parent, const QString &error);

} // namespace wordlark
