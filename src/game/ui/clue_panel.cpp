/*
 * Shows the across and down clues and reports what the player picks. CluePanel builds a tile for
 * each word once; refresh() then restyles the tiles, switches the list and sets the pinned
 * crossing clue. A pick does not move the panel by itself: it leaves as wordChosen or tabChosen,
 * and the view follows when refresh() is called. Tiles are found by the address of their Word, so
 * the game's word lists must stay in place while the panel lives. scrollTo() relies on the
 * direction set by the last refresh().
 */
#include "game/ui/clue_panel.h"

#include "app/ui/motion.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/clue_list.h"
#include "game/game.h"
#include "game/ui/clue_tile.h"
#include "game/ui/elided_text.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wordlark {

CluePanel::CluePanel(Game &game, QWidget *parent)
    : QWidget(parent), m_game(game),
      m_tabs(new ClueTabs(int(game.acrossWords().size()), int(game.downWords().size()), this)),
      m_pinned(new PinnedClue(this)), m_lists(new QStackedWidget(this)),
      m_scroll(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("cluePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    auto *tabsRow = new QHBoxLayout;
    tabsRow->setContentsMargins(12, 0, 12, 0);
    tabsRow->addWidget(m_tabs);
    column->addLayout(tabsRow);
    column->addWidget(m_pinned);
    m_acrossList = makeList(true);
    m_downList = makeList(false);
    m_lists->addWidget(m_acrossList);
    m_lists->addWidget(m_downList);
    column->addWidget(m_lists, 1);

    // Signals are connected straight to signals, so the panel passes a choice on without acting on
    // it.
    connect(m_tabs, &ClueTabs::chosen, this, &CluePanel::tabChosen);
    connect(m_pinned, &PinnedClue::chosen, this, &CluePanel::wordChosen);

    m_scroll->setDuration(motionMs(kClueScrollMs));
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
}

// Builds the scroll area for one direction and enters its tiles into m_tiles, the map that both
// lists share.
QScrollArea *CluePanel::makeList(bool across) {
    auto *area = new QScrollArea(this);
    area->setObjectName(across ? QStringLiteral("acrossList") : QStringLiteral("downList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the area from taking the keyboard focus when it is clicked or tabbed to.
    area->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(area);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    // The loop has to bind by reference: the address of the word is the key, and a copy would have
    // an address that no later lookup matches.
    for (const Word &word : across ? m_game.acrossWords() : m_game.downWords()) {
        auto *tile = new ClueTile(word, content);
        m_tiles.insert(&word, tile);
        connect(tile, &ClueTile::chosen, this, &CluePanel::wordChosen);
        column->addWidget(tile);
    }
    // Takes up the spare height, so the tiles of a short list stay together at the top.
    column->addStretch(1);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

void CluePanel::setNameShown(std::function<QString(const QString &)> shown) {
    // std::as_const selects the const iterators, so the loop cannot make the hash detach.
    for (ClueTile *tile : std::as_const(m_tiles))
        tile->setNameShown(shown);
}

void CluePanel::refresh(bool showingAcross, const RemoteView &remote, const QColor &localColor) {
    // Kept for scrollTo(), which ignores words of the direction that is not shown.
    m_showingAcross = showingAcross;
    m_tabs->setShowingAcross(showingAcross);
    // Both lists stay alive in the stack, so switching does not rebuild any tiles.
    m_lists->setCurrentWidget(showingAcross ? m_acrossList : m_downList);
    // A null crossing is allowed and hides the pinned clue.
    m_pinned->setWord(pinnedCrossing(m_game, showingAcross));
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        it.value()->setLook(clueTileLook(m_game, *it.key(), remote), localColor);
}

void CluePanel::scrollTo(const Word *word, bool animate) {
    // A null word, or one that has no tile, ends in a null tile. The test below checks that first,
    // so word is valid when its direction is read.
    ClueTile *tile = word ? m_tiles.value(word) : nullptr;
    if (!tile || !isVisible() || word->across != m_showingAcross)
        return;
    QScrollArea *area = list(word->across);
    QScrollBar *bar = area->verticalScrollBar();
    // The tile's y is relative to the content widget, its parent, which is the same scale that the
    // scroll bar's value uses.
    const double target =
        clueScrollOffset(tile->y(), tile->height(), area->viewport()->height(), bar->maximum());
    // Stopped before either branch, so a scroll still under way cannot overwrite a direct jump.
    m_scroll->stop();
    // Drops the connection made by the previous scroll. Otherwise they would pile up, and after an
    // across scroll and then a down scroll each step would move both bars.
    m_scroll->disconnect(this);
    if (!animate) {
        bar->setValue(qRound(target));
        return;
    }
    // Start and end are both doubles because the animation interpolates between two values of one
    // type.
    m_scroll->setStartValue(double(bar->value()));
    m_scroll->setEndValue(target);
    // Naming this as the receiver is what lets the disconnect above find the connection. The
    // lambda holds the bar of the list being scrolled, so it has to be made anew each time.
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [bar](const QVariant &value) { bar->setValue(qRound(value.toDouble())); });
    m_scroll->start();
}

void CluePanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().palette.surface);
}

// Tabs.

ClueTabs::ClueTabs(int acrossCount, int downCount, QWidget *parent)
    : QWidget(parent), m_acrossCount(acrossCount), m_downCount(downCount) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    describe();
}

void ClueTabs::setShowingAcross(bool across) {
    if (across == m_showingAcross)
        return;
    m_showingAcross = across;
    describe();
    update();
}

// Puts the shown list first in the accessible name: with 38 across and 40 down words, it reads
// "Clues: Across shown (38), Down (40)". It must run again whenever the shown direction changes.
void ClueTabs::describe() {
    setAccessibleName(
        m_showingAcross
            ? QStringLiteral("Clues: Across shown (%1), Down (%2)").arg(m_acrossCount).arg(m_downCount)
            : QStringLiteral("Clues: Down shown (%1), Across (%2)").arg(m_downCount).arg(m_acrossCount));
}

// Left and Right name a direction outright, while Space asks for the one not shown. Other keys go
// to the base class, which lets them travel on to the parent widget.
void ClueTabs::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Left:
        emit chosen(true);
        break;
    case Qt::Key_Right:
        emit chosen(false);
        break;
    case Qt::Key_Space:
        emit chosen(!m_showingAcross);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

QSize ClueTabs::sizeHint() const {
    return {320, 40};
}

// Used for both painting and clicks, so the two always agree. The down tab takes the odd pixel: a
// width of 321 leaves 313 inside the rim, split into 156 for across and 157 for down, with no gap.
QRect ClueTabs::tabRect(bool across) const {
    const QRect inner = rect().adjusted(4, 4, -4, -4);
    const int half = inner.width() / 2;
    return across ? QRect(inner.left(), inner.top(), half, inner.height())
                  : QRect(inner.left() + half, inner.top(), inner.width() - half, inner.height());
}

void ClueTabs::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.palette.panel);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    for (const bool across : {true, false}) {
        const QRect area = tabRect(across);
        const bool shown = across == m_showingAcross;
        if (shown) {
            painter.setBrush(theme.scheme.primary);
            painter.drawRoundedRect(QRectF(area), area.height() / 2.0, area.height() / 2.0);
        }
        const QColor ink = shown ? theme.scheme.onPrimary : theme.palette.softText;
        const QString label = across ? QStringLiteral("Across") : QStringLiteral("Down");
        const QString count = QString::number(across ? m_acrossCount : m_downCount);
        const QFont labelFont = uiFont(14, QFont::Bold);
        const QFont countFont = uiFont(12, QFont::Normal);
        const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label);
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        const int gap = 6;
        // Label, gap and count are centred as one piece: widths of 50, 6 and 14 make 70, so the
        // text starts 35 pixels left of the centre.
        int x = area.center().x() - (labelWidth + gap + countWidth) / 2;
        // Text is drawn from its baseline, so half the label's ascent is added below the centre
        // line. With an ascent of 14, that is 6 pixels after the correction by one. The smaller
        // count shares this baseline.
        const int baseline = area.center().y() + QFontMetrics(labelFont).ascent() / 2 - 1;
        painter.setFont(labelFont);
        painter.setPen(ink);
        painter.drawText(QPoint(x, baseline), label);
        x += labelWidth + gap;
        QColor light = ink;
        light.setAlphaF(0.7);
        painter.setFont(countFont);
        painter.setPen(light);
        painter.drawText(QPoint(x, baseline), count);
    }
    // Drawn last, so that the ring lies on top of both tabs.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), height() / 2.0);
}

void ClueTabs::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The rim of 4 pixels around the tabs belongs to neither, so a click there chooses nothing.
    if (tabRect(true).contains(at))
        emit chosen(true);
    else if (tabRect(false).contains(at))
        emit chosen(false);
}

// Pinned crossing clue.

PinnedClue::PinnedClue(QWidget *parent)
    : QWidget(parent), m_heading(new PlainLabel(this)), m_clue(new ElidedText(2, this)) {
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 10);
    column->setSpacing(2);
    QFont headingFont = uiFont(11, QFont::Bold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_heading->setFont(headingFont);
    m_clue->setFont(uiFont(14));
    column->addWidget(m_heading);
    column->addWidget(m_clue);
    recolor();
    // Stays hidden until setWord() is given a word.
    hide();
}

void PinnedClue::setWord(const Word *word) {
    // Stored before the early return, so that a null word also clears the old one and a click
    // cannot report it.
    m_word = word;
    setVisible(word != nullptr);
    if (!word)
        return;
    m_heading->setText(QStringLiteral("CROSSING  ") + word->label());
    m_clue->setText(word->clue);
}

// Sets colours on the two children and not on this widget, whose own palette change would call
// changeEvent() and lead straight back here.
void PinnedClue::recolor() {
    const Theme &theme = currentTheme();
    QPalette colors = m_heading->palette();
    colors.setColor(QPalette::WindowText, theme.scheme.primary);
    m_heading->setPalette(colors);
    m_clue->setColor(theme.palette.softText);
}

void PinnedClue::changeEvent(QEvent *event) {
    // The children hold fixed colours taken from the theme, so they are read again when the
    // palette or the style changes. The event still goes on to the base class.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        recolor();
    QWidget::changeEvent(event);
}

void PinnedClue::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().palette.panel);
}

void PinnedClue::mouseReleaseEvent(QMouseEvent *event) {
    // The pointer is passed on as it was given to setWord(), so it can serve as a key for the
    // panel's tiles.
    if (event->button() == Qt::LeftButton && m_word)
        emit chosen(m_word);
}

} // namespace wordlark

#include "moc_clue_panel.cpp"
