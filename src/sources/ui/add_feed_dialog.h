#pragma once

#include "app/ui/dialog_frame.h"
#include "sources/puzzle_source.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wordlark {

class BusyIndicator;

// Asks for the address of a feed, tries it out and turns it into a custom
// source.
class AddFeedDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    explicit AddFeedDialog(QWidget *parent = nullptr);

    // The new source, or nothing when cancelled.
    static std::optional<PuzzleSource> ask(QWidget *parent);

    const std::optional<PuzzleSource> &source() const { return m_source; }
    bool isBusy() const { return m_busy; }
    QString errorText() const;

    QLineEdit *addressField() const { return m_field; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLine() const { return m_error; }

    // Tries the address in the field.
    QCoro::Task<> submit();

private:
    void setBusy(bool busy);

    QLineEdit *m_field;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_add;
    BusyIndicator *m_spinner;
    bool m_busy = false;
    std::optional<PuzzleSource> m_source;
};

} // namespace wordlark
