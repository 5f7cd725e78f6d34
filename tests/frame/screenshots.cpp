// Renders the frame's widgets to PNG files for looking at them:
//   frame_screenshots <folder>
// Each picture is made in the light and the dark theme.
#include "testsupport/screenshots.h"
#include "app/palette.h"
#include "app/theme_choice.h"
#include "app/ui/dialog_frame.h"
#include "app/ui/icons.h"
#include "app/ui/navigator.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/play_now_button.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_app.h"
#include "app/ui/wordlark_logo.h"
#include "game/game.h"
#include "game/ui/grid_preview.h"
#include "game/ui/on_screen_keyboard.h"
#include "game/ui/puzzle_grid_view.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/solver_controls.h"
#include "game/ui/star_rating.h"
#include "game/ui/toggle_switch.h"
#include "testsupport/puz_builder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace wordlark;

namespace {

// Builds sample widgets in code, fills them with fixed content and saves each as a picture, with
// no user input. main sets the folder first, then runs the three render functions once per theme;
// each sets the global theme mode itself before its first picture and adds a suffix to its file
// names so the themes do not collide. The puzzle and game helpers serve renderGrid alone. Widgets
// live on the stack, so each function leaves nothing behind for the next except the theme mode.
QString g_folder;

// Needs `g_folder` to be set already. Callers pass a different name for each picture, since two
// pictures of one name would share a file.
void save(QWidget *widget, const QString &name) {
    test::saveScreenshot(widget, g_folder, name, 300);
}

void renderAll(ThemeMode mode, const QString &suffix) {
    WordlarkApp app;
    themeChoice().setMode(mode);
    app.resize(1100, 720);
    app.show();
    save(&app, QStringLiteral("splash-wide-") + suffix);
    app.resize(400, 720);
    save(&app, QStringLiteral("splash-compact-") + suffix);
    app.resize(1100, 720);
    // An empty page is enough to move the window off the splash, which the pictures before this
    // line show.
    app.navigator()->push(new QWidget);
    showNotice(
        &app,
        Notice{QStringLiteral("Every square is filled, but something isn't right yet."), {}, {}, false});
    save(&app, QStringLiteral("app-") + suffix);
    showNotice(&app, Notice{QStringLiteral("Lost the connection to the game."), QStringLiteral("Retry"),
                            [] {}, true});
    app.notices()->dismiss();
    save(&app, QStringLiteral("app-notice-action-") + suffix);

    // A child of `app` on the stack, which works because it is declared later and so destroyed
    // first. It then leaves its parent's child list before the app deletes its children.
    DialogFrame dialog(&app, QStringLiteral("End the game for everyone?"));
    dialog.addMessage(
        QStringLiteral("Going back to the library stops hosting and disconnects the other players."));
    dialog.addAction(QStringLiteral("Cancel"), DialogFrame::ActionKind::Text);
    dialog.addAction(QStringLiteral("End game"), DialogFrame::ActionKind::Filled);
    save(&dialog, QStringLiteral("confirm-") + suffix);
    dialog.hide();

    QWidget sampler;
    // Makes a plain QWidget paint the background that the style sheet gives it, so the picture
    // shows the theme's surface behind the card.
    sampler.setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(&sampler);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *card = new QFrame(&sampler);
    style::markCard(card);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->addWidget(new QLabel(QStringLiteral("A card"), card));
    auto *field = new QLineEdit(card);
    field->setPlaceholderText(QStringLiteral("A field"));
    cardLayout->addWidget(field);
    auto *filled = new QPushButton(QStringLiteral("Filled"), card);
    style::setVariant(filled, "filled");
    auto *tonal = new QPushButton(QStringLiteral("Tonal"), card);
    style::setVariant(tonal, "tonal");
    auto *row = new QHBoxLayout;
    row->addWidget(filled);
    row->addWidget(tonal);
    // No variant is set here, so this button shows the default look beside the filled and tonal
    // ones.
    row->addWidget(new QPushButton(QStringLiteral("Text"), card));
    cardLayout->addLayout(row);
    auto *switches = new QHBoxLayout;
    auto *off = new ToggleSwitch(card);
    auto *on = new ToggleSwitch(card);
    on->setChecked(true);
    switches->addWidget(new QLabel(QStringLiteral("Show timer"), card));
    switches->addStretch(1);
    switches->addWidget(off);
    switches->addWidget(on);
    cardLayout->addLayout(switches);
    layout->addWidget(card);
    layout->addWidget(new WordlarkLogo(64, &sampler), 0, Qt::AlignHCenter);
    sampler.resize(420, 380);
    save(&sampler, QStringLiteral("widgets-") + suffix);
}

// A 15 × 15 puzzle with a symmetric pattern, a few circles and letters.
PuzFile samplePuzzle() {
    // Rows 0 to 7 of the grid, 15 cells each. Row 7 is the middle one and must read the same in
    // both directions, because it is its own mirror image.
    const QList<QByteArray> top = {"....#.....#....", "....#.....#....", "..........#....",
                                   "...#...#.......", "......#....#...", "###.....#......",
                                   "....#.....#....", "...#.......#..."};
    QByteArray pattern;
    for (const QByteArray &row : top)
        pattern += row;
    // Rows 6 down to 0, each reversed, become rows 8 to 14, which gives the half-turn symmetry.
    // Row 2 has its black cell in column 10, so row 12 has one in column 4. The 120 cells from
    // above and 105 from here make 225.
    for (int r = 6; r >= 0; --r) {
        QByteArray row = top[r];
        std::reverse(row.begin(), row.end());
        pattern += row;
    }
    const QByteArray letters = "CROSSWORDPUZZLEGAMESARETOGETHER";
    QByteArray solution;
    // The letter is chosen by cell index, and black cells use up an index too: cell 3 gets "S",
    // cell 4 is black, and cell 5 gets "W". The 31 letters start over at cell 31, so neighbouring
    // rows differ.
    for (int i = 0; i < pattern.size(); ++i)
        solution += pattern[i] == '#' ? '.' : letters[i % letters.size()];
    test::PuzBuilder builder;
    builder.width = 15;
    builder.height = 15;
    builder.solution = solution;
    builder.withGeneratedClues();
    // GEXT holds one byte per cell, so its length must match the 15 × 15 grid.
    QByteArray circles(225, '\0');
    // Flag 0x80 marks a circled cell. Indexes that differ by 16 lie one row down and one column
    // right: 32 is row 2, column 2, and 48 is row 3, column 3, counting from 0.
    for (int i : {32, 48, 64, 80, 160, 176})
        circles[i] = char(0x80);
    builder.addSection("GEXT", circles);
    return PuzFile::parse(builder.build());
}

// Works on copies of the game's lists and hands each back whole at the end, so the game changes
// only through its setters.
void fillSample(Game &game) {
    QStringList fill = game.fill();
    QList<Mark> marks = game.marks();
    QList<bool> pencil = game.pencil();
    const QString &solution = game.puz().solution();
    // Covers the first 120 cells, rows 0 to 7, and leaves gaps at 3, 10, 17 and so on. The picture
    // then shows filled and empty squares above an untouched lower half.
    for (int i = 0; i < 120; ++i)
        if (!game.isBlack(i) && i % 7 != 3)
            fill[i] = solution.at(i);
    // These overrides must follow the loop, which would otherwise write the solution's letters
    // over them. The longer entries show how several letters fit into one square.
    fill[2] = QStringLiteral("HEART");
    fill[5] = QStringLiteral("ZQ");
    fill[16] = QStringLiteral("X");
    marks[16] = Mark::wrong;
    fill[20] = QStringLiteral("Q");
    marks[20] = Mark::wrong;
    marks[33] = Mark::revealed;
    marks[34] = Mark::revealed;
    pencil[45] = pencil[46] = true;
    game.setFill(fill);
    game.setMarks(marks);
    game.setPencil(pencil);
    game.selectCell(49);
}

void renderGrid(ThemeMode mode, const QString &suffix) {
    themeChoice().setMode(mode);
    const PuzFile puzzle = samplePuzzle();
    Game game(puzzle);
    fillSample(game);
    const QColor pink = playerColor(1), teal = playerColor(2);
    QHash<int, QColor> highlights, cursors;
    // Cells 150 to 153 begin row 10, as 10 × 15 is 150, and the pink cursor at 151 lies among
    // them. The teal cells run down column 13 from row 0 to row 4, with their cursor at 28, which
    // is row 1.
    for (int i = 150; i < 154; ++i)
        highlights.insert(i, pink);
    for (int row = 0; row < 5; ++row)
        highlights.insert(row * 15 + 13, teal);
    cursors.insert(151, pink);
    cursors.insert(28, teal);
    for (QSize size : {QSize(1000, 720), QSize(400, 560)}) {
        // A new view for each size, so the zoom applied to the first does not carry over to the
        // second. It is given the address of `game`, which is declared outside the loop and
        // outlives it.
        PuzzleGridView view;
        view.setGame(&game);
        view.setHighlights(highlights);
        view.setOthersCursors(cursors);
        view.resize(size);
        save(&view,
             QStringLiteral("grid-%1-%2")
                 .arg(size.width() > 720 ? QStringLiteral("wide") : QStringLiteral("compact"), suffix));
        // Comes after the first picture because it changes the same view; the two file names tell
        // the states apart.
        view.zoom(2.2);
        save(&view,
             QStringLiteral("grid-zoomed-%1-%2")
                 .arg(size.width() > 720 ? QStringLiteral("wide") : QStringLiteral("compact"), suffix));
    }
    QWidget card;
    card.setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(&card);
    layout->addWidget(new GridPreview(puzzle, &card));
    layout->addWidget(new GridPreview(puzzle, &card));
    // Item 1 is the second preview. Fixing it at 200 × 200 shows the same puzzle at a second size,
    // while the layout decides the first one's.
    layout->itemAt(1)->widget()->setFixedSize(200, 200);
    card.resize(360, 230);
    save(&card, QStringLiteral("preview-") + suffix);
}

// A page bar stand-in: the header controls sit on the bar gradient.
class Bar : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // Spans the current width, so the middle colour stays at the centre whatever size the bar
        // is given.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor::fromRgb(kPageBarGradient[0]));
        gradient.setColorAt(0.5, QColor::fromRgb(kPageBarGradient[1]));
        gradient.setColorAt(1, QColor::fromRgb(kPageBarGradient[2]));
        painter.fillRect(rect(), gradient);
    }
};

void renderControls(ThemeMode mode, const QString &suffix) {
    themeChoice().setMode(mode);
    for (int width : {900, 380}) {
        OnScreenKeyboard keyboard;
        keyboard.resize(width, 4 * 52 + 12);
        save(&keyboard, QStringLiteral("keyboard-%1-%2")
                            .arg(width > 720 ? QStringLiteral("wide") : QStringLiteral("compact"), suffix));
    }

    Bar bar;
    auto *row = new QHBoxLayout(&bar);
    row->setContentsMargins(16, 10, 16, 10);
    auto *progress = new ProgressChip(&bar);
    // One chip is part-way and the other is full with the solved flag set, so both looks appear
    // side by side.
    progress->setProgress(0.42, false);
    row->addWidget(progress);
    auto *solved = new ProgressChip(&bar);
    solved->setProgress(1, true);
    row->addWidget(solved);
    row->addWidget(new Chip(icons::kTimer, QStringLiteral("12:07"), &bar));
    row->addStretch(1);
    auto *players = new HeaderIcon(icons::kPerson, QStringLiteral("Players"), &bar);
    players->setCount(3);
    players->setHighlighted(true);
    row->addWidget(players);
    auto *sources = new HeaderIcon(icons::kSettings, QStringLiteral("Settings"), &bar);
    sources->setCount(2);
    row->addWidget(sources);
    bar.resize(560, 60);
    save(&bar, QStringLiteral("header-") + suffix);

    QWidget clueBar;
    clueBar.setAttribute(Qt::WA_StyledBackground);
    auto *clueRow = new QHBoxLayout(&clueBar);
    // Yields four buttons from left to right: regular off, regular on, compact off, compact on.
    for (bool compact : {false, true}) {
        for (bool on : {false, true}) {
            auto *pencil = new PencilButton(compact, &clueBar);
            pencil->setOn(on);
            clueRow->addWidget(pencil);
        }
    }
    clueBar.resize(420, 60);
    save(&clueBar, QStringLiteral("pencil-") + suffix);

    RateDialog dialog(nullptr,
                      {QStringLiteral("Solved!"),
                       QStringLiteral("You finished \u201cTuesday Crossword\u201d in 12:07. How was it?"), 4,
                       QStringLiteral("Done")});
    save(&dialog, QStringLiteral("rate-dialog-") + suffix);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // Must be set before the first save. Without an argument, the pictures go to the current
    // directory.
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Creates missing parent folders too, and an existing folder is no error.
    QDir().mkpath(g_folder);
    renderAll(ThemeMode::Light, QStringLiteral("light"));
    renderAll(ThemeMode::Dark, QStringLiteral("dark"));
    renderGrid(ThemeMode::Light, QStringLiteral("light"));
    renderGrid(ThemeMode::Dark, QStringLiteral("dark"));
    renderControls(ThemeMode::Light, QStringLiteral("light"));
    renderControls(ThemeMode::Dark, QStringLiteral("dark"));

    // Saved once and without a suffix, while the theme is still dark from the last call. The
    // background is set here explicitly, so it does not come from the theme.
    QWidget art;
    art.setStyleSheet(QStringLiteral("background: #4F46E5;"));
    auto *layout = new QVBoxLayout(&art);
    auto *button = new PlayNowButton(&art);
    layout->addWidget(button, 0, Qt::AlignCenter);
    art.resize(420, 200);
    save(&art, QStringLiteral("play-now"));
    return 0;
}
