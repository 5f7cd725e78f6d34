#pragma once

#include "app/settings.h"
#include "app/ui/dialog_frame.h"

#include <functional>

class QLineEdit;
class QLabel;
class QPushButton;

namespace wordlark {

class ToggleSwitch;

// The player's name and colour, the theme, the solving preferences and (for
// those who may) the assists. Every change is saved at once and then reported
// through `changed`.
class SolverSettingsDialog : public DialogFrame {
    Q_OBJECT
public:
    SolverSettingsDialog(QWidget *parent, Settings &settings, bool assistsChangeable,
                         std::function<void()> changed);

    QLineEdit *nameField() const { return m_name; }
    ToggleSwitch *toggle(const QString &title) const;
    QList<QPushButton *> swatches() const { return m_swatches; }
    QPushButton *themeButton(const QString &value) const;
    QLabel *assistsNote() const { return m_assistsNote; }

    // Asks before assists are turned on; true for "Turn on".
    static bool confirmAssists(QWidget *parent);

private:
    void commit(const std::function<void(Settings &)> &change);
    void refresh();
    ToggleSwitch *addSwitch(class QVBoxLayout *section, const QString &title, const QString &line);
    class QVBoxLayout *addSection(class QVBoxLayout *column, const QString &heading);

    Settings &m_settings;
    std::function<void()> m_changed;
    QLineEdit *m_name;
    QList<QPushButton *> m_swatches;
    QList<QPushButton *> m_themes;
    QHash<QString, ToggleSwitch *> m_toggles;
    QLabel *m_assistsNote = nullptr;
};

// Opens the settings dialog and returns when it closes.
void showSolverSettings(QWidget *parent, Settings &settings, bool assistsChangeable,
                        std::function<void()> changed);

} // namespace wordlark
