#include "library/ui/password_dialog.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"
#include "library/ui/library_dialog_pieces.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wordlark {

PasswordDialog::PasswordDialog(QWidget *parent, const QString &error)
    : DialogFrame(parent, QStringLiteral("This archive is protected"), icons::kLock),
      m_field(makeIconField(icons::kVpnKey, this)), m_error(makeErrorLine(this)) {
    setObjectName(QStringLiteral("passwordDialog"));
    fitDialogWidth(this, 440);
    addMessage(QStringLiteral("Enter its passphrase to add the puzzles inside. WORDLARK doesn't keep it."));

    m_field->setObjectName(QStringLiteral("passphraseField"));
    m_field->setPlaceholderText(QStringLiteral("Passphrase"));
    m_reveal = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_reveal->setObjectName(QStringLiteral("revealAction"));
    connect(m_reveal, &QAction::triggered, this, [this] { setRevealed(!isRevealed()); });
    setRevealed(false);
    content()->addWidget(m_field);
    setErrorLine(m_error, error);
    content()->addWidget(m_error);

    addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    QPushButton *unlockButton = addAction(QStringLiteral("Unlock"), ActionKind::Filled, QDialog::Accepted);
    // An empty field keeps the dialog open, so the button checks first.
    unlockButton->disconnect(this);
    unlockButton->setDefault(false);
    connect(unlockButton, &QPushButton::clicked, this, &PasswordDialog::unlock);
    connect(m_field, &QLineEdit::returnPressed, this, &PasswordDialog::unlock);
    m_field->setFocus();
}

void PasswordDialog::setRevealed(bool revealed) {
    m_field->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // Hidden text gets no completion or prediction from input methods.
    m_field->setInputMethodHints(revealed ? Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                          : Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                                Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_reveal->setIcon(Icons::icon(revealed ? icons::kVisibilityOff : icons::kVisibility,
                                  currentTheme().scheme.onSurfaceVariant));
    m_reveal->setToolTip(revealed ? QStringLiteral("Hide") : QStringLiteral("Show"));
}

bool PasswordDialog::isRevealed() const {
    return m_field->echoMode() == QLineEdit::Normal;
}

QString PasswordDialog::errorText() const {
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

void PasswordDialog::unlock() {
    const QString typed = m_field->text();
    if (typed.isEmpty())
        return;
    m_passphrase = typed;
    done(QDialog::Accepted);
}

std::optional<QString> askPassphrase(QWidget *parent, const QString &error) {
    return askModally(new PasswordDialog(parent, error),
                      [](PasswordDialog &dialog) { return dialog.passphrase(); });
}

} // namespace wordlark

#include "moc_password_dialog.cpp"
