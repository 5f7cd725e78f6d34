#pragma once

#include "sources/puzzle_source.h"
#include "sources/source_state.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace wordlark {

class BusyIndicator;
class ToggleSwitch;

// One source on the sources page: its name and credit, its switch, and while
// it is on, its check button, retention rule and status.
class SourceCard : public QFrame {
    Q_OBJECT
public:
    SourceCard(PuzzleSource source, QWidget *parent = nullptr);

    // Shows the source's state; `checking` when this source is being checked,
    // `checkRunning` when any check runs.
    void showState(const SourceState &state, bool checking, bool checkRunning);
    const PuzzleSource &source() const { return m_source; }

    // Pieces, for tests and screenshots.
    QLabel *nameLabel() const { return m_name; }
    QLabel *bylineLabel() const { return m_byline; }
    ToggleSwitch *toggle() const { return m_toggle; }
    QToolButton *checkButton() const { return m_check; }
    BusyIndicator *busyIndicator() const { return m_busy; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *removeButton() const { return m_remove; }
    QPushButton *browseButton() const { return m_browse; }
    QComboBox *keepBox() const { return m_keep; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *websiteButton() const { return m_website; }

signals:
    void switched(bool on);
    void keepChosen(const QString &code);
    void browse();
    void check();
    void deleteAll();
    void remove();
    void website();

private:
    void recolor();

    PuzzleSource m_source;
    QLabel *m_name;
    QLabel *m_byline;
    ToggleSwitch *m_toggle;
    QToolButton *m_check;
    BusyIndicator *m_busy;
    QToolButton *m_delete;
    QToolButton *m_remove = nullptr;
    QPushButton *m_browse = nullptr;
    QWidget *m_keepRow;
    QComboBox *m_keep;
    QLabel *m_status;
    QPushButton *m_website = nullptr;
    bool m_error = false;
};

} // namespace wordlark
