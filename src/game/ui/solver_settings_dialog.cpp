/*
 * Shows the solver's settings and puts each change into effect at once, with no step to apply or
 * cancel. Each input hands a small change to commit(), which alters the Settings, saves them,
 * calls refresh() and then tells the caller. refresh() sets the swatches, theme buttons and
 * switches from the Settings, so these are the one source of truth and a refused click is undone
 * by refreshing. Switches are looked up by their title, which the constructor and refresh() must
 * spell alike.
 */
#include "game/ui/solver_settings_dialog.h"

#include "app/palette.h"
#include "app/theme_choice.h"
#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "game/ui/dialog_scroll.h"
#include "game/ui/theme_watch.h"
#include "game/ui/toggle_switch.h"
#include "net/player_names.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace wordlark {

namespace {

constexpr int kSettingsWidth = 480;
// These titles are both the text on the rows and the keys of m_toggles, so each must be unique: a
// second switch with the same title would replace the first in the lookup.
const QString kSkipFilled = QStringLiteral("Skip filled squares");
const QString kShowTimer = QStringLiteral("Show timer");
const QString kKeyboard = QStringLiteral("On-screen keyboard");
const QString kOtherNames = QStringLiteral("Show other players' names");
const QString kStreamer = QStringLiteral("Streamer mode");
const QString kAssists = QStringLiteral("Allow check and reveal");
const QString kAutocheck = QStringLiteral("Autocheck");

// A round colour swatch, with a white check mark when chosen.
class Swatch : public QPushButton {
public:
    Swatch(int index, QWidget *parent) : QPushButton(parent), m_index(index) {
        setFixedSize(34, 34);
        // A click on the swatch already chosen unchecks it for a moment; the refresh() inside
        // commit() checks it again.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // The index counts from 0 and the spoken name from 1, so index 0 is read as "Colour 1".
        setAccessibleName(QStringLiteral("Colour %1").arg(index + 1));
    }

protected:
    // Draws everything itself and leaves out the base class, so no button frame shows behind the
    // circle.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(playerColor(m_index));
        painter.drawEllipse(QRectF(1, 1, 32, 32));
        if (isChecked())
            Icons::draw(painter, QRectF(7, 7, 20, 20), icons::kCheck, Qt::white);
        // The ring is 2 wide and centred on the circle's edge at 1, so it covers 0 to 2 and just
        // fits the 34 pixel widget.
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(currentTheme().scheme.primary, 2));
            painter.drawEllipse(QRectF(1, 1, 32, 32));
        }
    }

private:
    int m_index;
};

// A rounded row holding a title, an optional line and a switch; a click on
// the row flips the switch.
class SwitchRow : public QWidget {
public:
    // Takes the switch over as a child and lends it the title as its accessible name. With an
    // empty line no second label is made and m_line stays null, which recolor() checks.
    SwitchRow(const QString &title, const QString &line, ToggleSwitch *toggle, QWidget *parent)
        : QWidget(parent), m_toggle(toggle) {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 12, 10);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new PlainLabel(title, this);
        m_title->setFont(uiFont(15, QFont::DemiBold));
        texts->addWidget(m_title);
        if (!line.isEmpty()) {
            m_line = new PlainLabel(line, this);
            m_line->setFont(uiFont(13));
            m_line->setWordWrap(true);
            texts->addWidget(m_line);
        }
        row->addLayout(texts, 1);
        toggle->setParent(this);
        toggle->setAccessibleName(title);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        recolor();
        onThemeChange(this, [this] { recolor(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(currentTheme().palette.panel);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    // Uses click() and not setChecked(), because the dialog listens to clicked and setChecked()
    // doesn't send it. A disabled switch makes the row inert too.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && m_toggle->isEnabled())
            m_toggle->click();
    }
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::EnabledChange)
            recolor();
        QWidget::changeEvent(event);
    }

private:
    void recolor() {
        const ColorScheme &s = currentTheme().scheme;
        QColor title = s.onSurface;
        QColor line = s.onSurfaceVariant;
        if (!m_toggle->isEnabled()) {
            title.setAlphaF(0.38);
            line.setAlphaF(0.38);
        }
        // HexArgb keeps the alpha in the colour's text; the plain name would drop it. A disabled
        // title at 0.38 comes out as #61 followed by its red, green and blue.
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(title.name(QColor::HexArgb)));
        if (m_line)
            m_line->setStyleSheet(QStringLiteral("color: %1;").arg(line.name(QColor::HexArgb)));
    }

    ToggleSwitch *m_toggle;
    QLabel *m_title;
    QLabel *m_line = nullptr;
};

} // namespace

// Builds the sections from top to bottom without setting any switch, swatch or theme button; the
// refresh() at the end does that, once all of them exist. It runs again on a theme change, since
// the style sheets hold fixed colours. The settings are kept by reference and must outlive the
// dialog.
SolverSettingsDialog::SolverSettingsDialog(QWidget *parent, Settings &settings, bool assistsChangeable,
                                           std::function<void()> changed)
    : DialogFrame(parent, QStringLiteral("Settings"), icons::kSettings), m_settings(settings),
      m_changed(std::move(changed)), m_name(new QLineEdit(this)) {
    setObjectName(QStringLiteral("solverSettings"));
    auto *column = addScrollingColumn(this, kSettingsWidth);

    // You.
    QVBoxLayout *you = addSection(column, QStringLiteral("You"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Your name"));
    m_name->setMaxLength(24);
    m_name->setText(settings.playerName);
    m_name->addAction(Icons::icon(icons::kPerson, currentTheme().scheme.onSurfaceVariant),
                      QLineEdit::LeadingPosition);
    // textEdited reports typing only, so filling the field above commits nothing. Each keystroke
    // is saved: with "  Lark " in the field, safeName("Lark") is stored. refresh() leaves the
    // field alone, so the spaces and the text cursor stay where they are.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString trimmed = text.trimmed();
        // An empty field still leaves the player a name; the field shows what was typed.
        commit(
            [&](Settings &s) { s.playerName = trimmed.isEmpty() ? randomPlayerName() : safeName(trimmed); });
    });
    you->addWidget(m_name);
    auto *swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8);
    for (int i = 0; i < int(playerColors.size()); ++i) {
        auto *swatch = new Swatch(i, this);
        connect(swatch, &QPushButton::clicked, this,
                [this, i] { commit([i](Settings &s) { s.playerColor = i; }); });
        m_swatches.append(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    you->addLayout(swatchRow);

    // Look.
    QVBoxLayout *look = addSection(column, QStringLiteral("Look"));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Pairs of the label shown and the value stored in themeMode.
    const QList<std::pair<QString, QString>> themes = {{QStringLiteral("Device"), QStringLiteral("system")},
                                                       {QStringLiteral("Light"), QStringLiteral("light")},
                                                       {QStringLiteral("Dark"), QStringLiteral("dark")}};
    for (int i = 0; i < themes.size(); ++i) {
        const auto &[label, value] = themes.at(i);
        auto *button = new QPushButton(label, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // refresh() and themeButton() recognise a button by this value, not by its label.
        button->setProperty("themeValue", value);
        button->setProperty("segment", QString::fromLatin1(i == 0                   ? "first"
                                                           : i == themes.size() - 1 ? "last"
                                                                                    : "middle"));
        // The setting is stored before the theme is switched, so a refresh() caused by the new
        // theme already reads the new value.
        connect(button, &QPushButton::clicked, this, [this, value] {
            commit([&](Settings &s) { s.themeMode = value; });
            themeChoice().setMode(themeModeNamed(value));
        });
        m_themes.append(button);
        segments->addWidget(button);
    }
    look->addLayout(segments);

    // Solving.
    QVBoxLayout *solving = addSection(column, QStringLiteral("Solving"));
    // All switches are connected to clicked, not toggled: refresh() moves them with setChecked(),
    // which sends toggled, and that would lead back into commit().
    connect(addSwitch(solving, kSkipFilled, {}), &ToggleSwitch::clicked, this,
            [this](bool on) { commit([on](Settings &s) { s.skipFilled = on; }); });
    connect(addSwitch(solving, kShowTimer, {}), &ToggleSwitch::clicked, this,
            [this](bool on) { commit([on](Settings &s) { s.showTimer = on; }); });
    // Stores the player's explicit choice; the switch and the page read the outcome through
    // onScreenKeyboard().
    connect(addSwitch(solving, kKeyboard, {}), &ToggleSwitch::clicked, this,
            [this](bool on) { commit([on](Settings &s) { s.onScreenKeyboardChoice = on; }); });

    QVBoxLayout *players = addSection(column, QStringLiteral("Players"));
    connect(addSwitch(players, kOtherNames,
                      QStringLiteral("Off shows their initials instead, which suits younger players.")),
            &ToggleSwitch::clicked, this,
            [this](bool on) { commit([on](Settings &s) { s.showOtherNames = on; }); });

    QVBoxLayout *streaming = addSection(column, QStringLiteral("Streaming"));
    connect(
        addSwitch(streaming, kStreamer,
                  QStringLiteral("Hides room codes and network addresses, and shows other players by their "
                                 "initials.")),
        &ToggleSwitch::clicked, this,
        [this](bool on) { commit([on](Settings &s) { s.streamerMode = on; }); });

    QVBoxLayout *assists = addSection(column, QStringLiteral("Assists"));
    // Without the right to change them, the two assist switches are not made at all, and toggle()
    // returns null for their titles.
    if (assistsChangeable) {
        connect(
            addSwitch(assists, kAssists,
                      QStringLiteral("Adds Check and Reveal menus for a square, word, or the whole puzzle.")),
            &ToggleSwitch::clicked, this, [this](bool on) {
                // The switch has already flipped when this runs. On a refusal nothing is stored,
                // and refresh() puts it back to the saved value.
                if (on && !confirmAssists(this)) {
                    refresh();
                    return;
                }
                // Both values change in one commit, so there is one save and one report, and
                // switching assists off here can't leave autocheck on behind a disabled switch.
                commit([on](Settings &s) {
                    s.assistsEnabled = on;
                    if (!on)
                        s.autocheck = false;
                });
            });
        connect(
            addSwitch(assists, kAutocheck, QStringLiteral("Marks wrong letters as soon as they are typed.")),
            &ToggleSwitch::clicked, this,
            [this](bool on) { commit([on](Settings &s) { s.autocheck = on; }); });
    } else {
        m_assistsNote = new PlainLabel(QStringLiteral("Only the host can change assists."), this);
        m_assistsNote->setFont(uiFont(14));
        m_assistsNote->setStyleSheet(
            QStringLiteral("color: %1;").arg(currentTheme().scheme.onSurfaceVariant.name()));
        assists->addWidget(m_assistsNote);
    }
    column->addStretch(1);

    addAction(QStringLiteral("Done"), ActionKind::Filled, QDialog::Accepted);
    refresh();
    onThemeChange(this, [this] { refresh(); });
}

// Adds a heading and returns the empty layout beneath it for the caller to fill. The gap of 14 is
// left out above the first heading, when the column is still empty. The sectionHeading property is
// how refresh() finds the label to colour it.
QVBoxLayout *SolverSettingsDialog::addSection(QVBoxLayout *column, const QString &heading) {
    auto *label = new PlainLabel(heading.toUpper(), this);
    QFont font = uiFont(12, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    label->setProperty("sectionHeading", true);
    if (column->count() > 0)
        column->addSpacing(14);
    column->addWidget(label);
    auto *section = new QVBoxLayout;
    section->setSpacing(8);
    column->addSpacing(6);
    column->addLayout(section);
    return section;
}

// The switch starts as a child of the dialog and passes to its row, while m_toggles keeps the
// pointer for lookups. The caller connects the returned switch to its setting.
ToggleSwitch *SolverSettingsDialog::addSwitch(QVBoxLayout *section, const QString &title,
                                              const QString &line) {
    auto *toggle = new ToggleSwitch(this);
    section->addWidget(new SwitchRow(title, line, toggle, this));
    m_toggles.insert(title, toggle);
    return toggle;
}

// Returns null for a title without a switch, so callers must check.
ToggleSwitch *SolverSettingsDialog::toggle(const QString &title) const {
    return m_toggles.value(title);
}

QPushButton *SolverSettingsDialog::themeButton(const QString &value) const {
    for (QPushButton *button : m_themes) {
        if (button->property("themeValue").toString() == value)
            return button;
    }
    return nullptr;
}

// The single way for the dialog to change a setting. The change is made before the save is tried,
// so a failed save still leads on to the refresh and the callback. m_changed comes last, when the
// settings and the controls agree, and may be empty.
void SolverSettingsDialog::commit(const std::function<void(Settings &)> &change) {
    change(m_settings);
    try {
        m_settings.save();
    } catch (const std::exception &error) {
        // The change stays in effect for this run; the next change saves again.
        showNotice(this, QStringLiteral("Could not save the settings: ") + errorMessage(error));
    }
    refresh();
    if (m_changed)
        m_changed();
}

// Sets the controls from the settings and may run at any time, since it stores nothing and sends
// no clicked signal.
void SolverSettingsDialog::refresh() {
    const Theme &theme = currentTheme();
    const Settings &s = m_settings;
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches.at(i)->setChecked(i == s.playerColorIndex());
    // Goes from the stored text to a mode and back to that mode's name, so the buttons are
    // compared with the standard spelling and not with the raw text.
    const QString mode = themeModeName(themeModeNamed(s.themeMode));
    for (QPushButton *button : m_themes) {
        const bool chosen = button->property("themeValue").toString() == mode;
        button->setChecked(chosen);
        const QString segment = button->property("segment").toString();
        // Only the first segment draws a left edge. The others lean on their neighbour's right
        // edge, so three segments show four upright lines and not six with doubled ones between
        // them.
        const QString left =
            segment == QLatin1String("first") ? QStringLiteral("1px") : QStringLiteral("0px");
        // The inner text gives the outer corners their radius: 18px on the left for the first
        // segment, on the right for the last, and 0px on both sides for the middle. It follows
        // border-radius in the sheet, so it overrides that.
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-left-width: %2; border-radius: 0px;"
                           " %3; min-height: 36px; background: %4; color: %5; }")
                .arg(theme.scheme.outline.name(), left,
                     QStringLiteral("border-top-left-radius: %1; border-bottom-left-radius: %1;"
                                    " border-top-right-radius: %2; border-bottom-right-radius: %2")
                         .arg(segment == QLatin1String("first") ? QStringLiteral("18px")
                                                                : QStringLiteral("0px"),
                              segment == QLatin1String("last") ? QStringLiteral("18px")
                                                               : QStringLiteral("0px")),
                     chosen ? theme.scheme.secondaryContainer.name() : QStringLiteral("transparent"),
                     chosen ? theme.scheme.onSecondaryContainer.name() : theme.scheme.onSurface.name()));
    }
    // Skips titles without a switch, as with the two assist titles for a player who can't change
    // them.
    auto set = [this](const QString &title, bool on) {
        if (ToggleSwitch *t = toggle(title); t && t->isChecked() != on)
            t->setChecked(on);
    };
    set(kSkipFilled, s.skipFilled);
    set(kShowTimer, s.showTimer);
    set(kKeyboard, s.onScreenKeyboard());
    set(kOtherNames, s.showOtherNames);
    set(kStreamer, s.streamerMode);
    set(kAssists, s.assistsEnabled);
    set(kAutocheck, s.autocheck);
    // Autocheck can be switched only while assists are on.
    if (ToggleSwitch *autocheck = toggle(kAutocheck))
        autocheck->setEnabled(s.assistsEnabled);
    for (QLabel *heading : findChildren<QLabel *>()) {
        if (heading->property("sectionHeading").toBool())
            heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.primary.name()));
    }
}

// True only when the player accepts. The stressed, filled button is the one that keeps assists
// off.
bool SolverSettingsDialog::confirmAssists(QWidget *parent) {
    auto *dialog = new DialogFrame(parent, QStringLiteral("Turn on assists?"), icons::kWarning,
                                   QColor(0xD9, 0x77, 0x06));
    dialog->setObjectName(QStringLiteral("confirmAssists"));
    dialog->addMessage(
        QStringLiteral("Checking and revealing answers takes some of the satisfaction out of a "
                       "solve, and in a group game it applies to everyone. Most solvers keep these "
                       "off.\n\nTurn them on anyway?"));
    dialog->addAction(QStringLiteral("Turn on"), ActionKind::Text, QDialog::Accepted);
    dialog->addAction(QStringLiteral("Keep them off"), ActionKind::Filled, QDialog::Rejected);
    return acceptedModally(dialog);
}

// Returns when the dialog has closed. How it was closed is ignored, because each change has
// already been applied and reported through the callback by then.
void showSolverSettings(QWidget *parent, Settings &settings, bool assistsChangeable,
                        std::function<void()> changed) {
    acceptedModally(new SolverSettingsDialog(parent, settings, assistsChangeable, std::move(changed)));
}

} // namespace wordlark

#include "moc_solver_settings_dialog.cpp"
