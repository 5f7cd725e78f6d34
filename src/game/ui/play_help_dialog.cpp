/*
 * Assembles the help dialog as a scrolling column of topics, each a picture beside a heading and
 * wrapped paragraphs, and can run it modally. Two independent flags choose the wording: the
 * compact one affects the clue list topic, the on-screen keyboard one the pencil and rebus topics
 * and whether the table of keys is added. The texts are fixed when the dialog is built, so a
 * change of layout or keyboard needs a new dialog. The small picture widgets paint themselves from
 * the current theme.
 */
#include "game/ui/play_help_dialog.h"

#include "app/ui/dialog_frame.h"
#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/ui/dialog_scroll.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace wordlark {

namespace {

// Side of the topic pictures; a shared size lines up the texts beside them.
constexpr int kPicture = 52;

// A square of the grid holding a sample text.
class SampleSquare : public QWidget {
public:
    // With `guess` set, the text is drawn in the pencil colour and normal weight, as opposed to
    // bold ink.
    SampleSquare(const QString &text, bool guess, QWidget *parent)
        : QWidget(parent), m_text(text), m_guess(guess) {
        setFixedSize(kPicture, kPicture);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const Palette &p = currentTheme().palette;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), p.cell);
        painter.setPen(QPen(p.block, 2));
        // The pen is 2 wide and centred on the outline, so insetting by 1 keeps the whole stroke,
        // from 0 to 2, inside the widget instead of clipping its outer half.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        // A lone letter is drawn at 28; a longer text such as HEART drops to 13 to suit the 52
        // wide square.
        const bool single = m_text.size() == 1;
        painter.setFont(uiFont(single ? 28 : 13, m_guess ? QFont::Normal : QFont::Bold));
        painter.setPen(m_guess ? p.pencil : p.ink);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
    bool m_guess;
};

// The side-panel icon in a rounded box.
class PanelPicture : public QWidget {
public:
    explicit PanelPicture(QWidget *parent) : QWidget(parent) { setFixedSize(kPicture, kPicture); }

protected:
    void paintEvent(QPaintEvent *) override {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.palette.panel);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // Centred by hand: 12 + 28 + 12 = 52, so these numbers have to follow any change of
        // kPicture.
        Icons::draw(painter, QRectF(12, 12, 28, 28), icons::kViewSidebar, theme.scheme.primary);
    }
};

// Appends one topic to the column. The labels are created under the picture's parent, so `picture`
// must already have the widget that hosts the column as its parent.
void addTopic(QVBoxLayout *column, QWidget *picture, char16_t glyph, const QString &title,
              const QStringList &paragraphs) {
    const Theme &theme = currentTheme();
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto *icon = new QLabel(picture->parentWidget());
    // The pixmap is rendered once in the colour of the theme at build time, unlike the pictures,
    // which look the theme up on each paint.
    icon->setPixmap(Icons::icon(glyph, theme.scheme.primary).pixmap(18, 18));
    heading->addWidget(icon);
    auto *titleLabel = new PlainLabel(title, picture->parentWidget());
    titleLabel->setFont(uiFont(16, QFont::Black));
    titleLabel->setProperty("role", QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    heading->addWidget(titleLabel, 1);
    texts->addLayout(heading);
    for (const QString &paragraph : paragraphs) {
        // Rich text is used for the line height, which plain label text can't set. The paragraph
        // is escaped first, so that characters such as < or & show as written instead of being
        // read as markup.
        auto *label = new QLabel(QStringLiteral("<p style=\"line-height:135%\">") +
                                     paragraph.toHtmlEscaped() + QStringLiteral("</p>"),
                                 picture->parentWidget());
        label->setTextFormat(Qt::RichText);
        label->setFont(uiFont(14));
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // The texts take the width left by the picture, which gives their word wrap a width to work
    // with.
    row->addLayout(texts, 1);
    column->addLayout(row);
}

// The keys of the solver page, in a picture-less topic of two columns.
void addKeys(QVBoxLayout *column, QWidget *host) {
    static const std::pair<const char *, const char *> kKeys[] = {
        {"A–Z, 0–9", "Type in the square"},
        {"Arrows", "Move between squares"},
        {"Space", "Switch between across and down"},
        {"Tab, Enter", "Next clue"},
        {"Shift+Tab", "Previous clue"},
        {"Backspace", "Erase and step back"},
        {"Delete", "Erase the square"},
        {". (period)", "Pencil on or off"},
        {"Esc, Insert", "Rebus: several letters in one square"},
        {"Right-click", "Mark one letter as not sure"},
        {"F6", "Go to the buttons, and back to the grid"},
        {"Tab, Shift+Tab", "On the buttons: the next or previous one"},
        {"Space, Enter", "On the buttons: press it"},
    };
    auto *heading = new PlainLabel(QStringLiteral("Keyboard"), host);
    heading->setFont(uiFont(16, QFont::Black));
    heading->setProperty("role", QStringLiteral("title"));
    column->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // Spare width goes to the descriptions, which wrap, while the key names keep their natural
    // width.
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[keys, action] : kKeys) {
        // The table holds narrow strings with a non-ASCII dash in "A–Z", so they are decoded as
        // UTF-8.
        auto *key = new PlainLabel(QString::fromUtf8(keys), host);
        key->setFont(uiFont(14, QFont::Bold));
        auto *what = new PlainLabel(QString::fromUtf8(action), host);
        what->setFont(uiFont(14));
        what->setWordWrap(true);
        // Keeps the key name level with the first line of a description that wraps over several.
        grid->addWidget(key, row, 0, Qt::AlignTop);
        grid->addWidget(what, row, 1);
        ++row;
    }
    column->addLayout(grid);
}

} // namespace

// Builds the dialog without running it, which lets a caller inspect or adjust it first;
// showPlayHelp() runs the same dialog.
DialogFrame *makePlayHelp(QWidget *parent, bool compact, bool onScreenKeyboard) {
    auto *dialog = new DialogFrame(parent, QStringLiteral("How to play"), icons::kHelp);
    dialog->setObjectName(QStringLiteral("playHelp"));
    QVBoxLayout *column = addScrollingColumn(dialog, 480);
    column->setSpacing(18);
    // The widget the column is laid out on. Pictures get it as their parent, and addTopic() and
    // addKeys() put their labels there too, so the contents share one host.
    QWidget *host = column->parentWidget();

    addTopic(column, new SampleSquare(QStringLiteral("S"), true, host), icons::kEdit,
             QStringLiteral("Pencil: letters you're not sure of"),
             onScreenKeyboard
                 ? QStringList{QStringLiteral(
                                   "Tap the pencil to turn it on. The letters you type then show in gray "
                                   "as guesses, for you and anyone playing with you. Tap it again to go "
                                   "back to sure letters."),
                               QStringLiteral("To mark a single letter, press and hold its square.")}
                 : QStringList{
                       QStringLiteral("Click Pencil, or press the period key (.), to turn it on. The letters "
                                      "you type then show in gray as guesses, for you and anyone playing "
                                      "with you. Turn it off to go back to sure letters."),
                       QStringLiteral("To mark a single letter, right-click its square.")});
    addTopic(column, new PanelPicture(host), icons::kViewSidebar, QStringLiteral("The clue list"),
             {compact
                  ? QStringLiteral("The list button at the top opens every clue; tap one to jump to it.")
                  : QStringLiteral("The button at the left of the clue bar shows or hides the list of every "
                                   "clue beside the grid. Hide it for a bigger grid, or pick any clue in it "
                                   "to jump there.")});
    // The sample is a sure entry, so it appears in bold ink, in contrast to the pencilled S of the
    // first topic.
    addTopic(column, new SampleSquare(QStringLiteral("HEART"), false, host), icons::kTextFields,
             QStringLiteral("Rebus: several letters in one square"),
             {QStringLiteral(
                  "Some puzzles hide a twist: a square that holds a few letters or a whole word instead "
                  "of one letter. That's a rebus."),
              onScreenKeyboard
                  ? QStringLiteral("Put the cursor on the square, tap REBUS on the keyboard, and type "
                                   "everything that goes in it, like HEART.")
                  : QStringLiteral("Put the cursor on the square, click Rebus (or press Esc or "
                                   "Insert), and type everything that goes in it, like HEART.")});
    // The table lists physical keys and right-clicking, so it is left out when the player types on
    // the on-screen keyboard.
    if (!onScreenKeyboard)
        addKeys(column, host);
    // Takes up spare height at the end, so the topics stay together at the top of a tall dialog.
    column->addStretch(1);
    dialog->addAction(QStringLiteral("Got it"), DialogFrame::ActionKind::Filled, QDialog::Accepted);
    return dialog;
}

// The result is ignored, because accepting and dismissing the help mean the same here.
void showPlayHelp(QWidget *parent, bool compact, bool onScreenKeyboard) {
    acceptedModally(makePlayHelp(parent, compact, onScreenKeyboard));
}

} // namespace wordlark
