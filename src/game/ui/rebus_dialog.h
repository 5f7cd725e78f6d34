#pragma once

#include "app/ui/dialog_frame.h"

#include <optional>

class QLineEdit;

namespace wordlark {

// Several letters for one square: up to 10 letters and digits.
class RebusDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 10;

    RebusDialog(QWidget *parent, const QString &current);

    QLineEdit *field() const { return m_field; }
    QString text() const;

    // Asks and returns the text entered, or nothing when cancelled.
    static std::optional<QString> ask(QWidget *parent, const QString &current);

private:
    QLineEdit *m_field;
};

} // namespace wordlark
