/*
 * Draws one clue of the list as a row and reports clicks on it. setLook decides colours, font
 * weight and avatars; it asks for a new layout only when the space for the text may change, and
 * otherwise just repaints. Measuring and painting share clueFont, textWidth and layoutText, so the
 * height asked for matches the lines drawn, and avatar circles share avatarRect with their
 * tooltips. The Word is held by reference and its address goes out with chosen, so it must outlive
 * the tile.
 */
#include "game/ui/clue_tile.h"

#include "app/palette.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/solver_texts.h"
#include "game/word.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace wordlark {

namespace {

constexpr int kTilePadX = 14;
constexpr int kTilePadY = 10;
constexpr int kTileGap = 12;
constexpr int kTileBarWidth = 4;
constexpr int kAvatarGap = 4;

// `amount` is the share of `over`: at 0.14, a channel of 1.0 over one of 0.5 gives 0.14 + 0.43 =
// 0.57. The result is opaque, whatever the alpha of the inputs.
QColor blend(const QColor &over, const QColor &under, qreal amount) {
    return QColor::fromRgbF(over.redF() * amount + under.redF() * (1 - amount),
                            over.greenF() * amount + under.greenF() * (1 - amount),
                            over.blueF() * amount + under.blueF() * (1 - amount));
}

// Lays out wrapped text and returns its height.
qreal layoutText(QTextLayout &layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the height is read, because setting it is what breaks the
        // text into this line.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

ClueTile::ClueTile(const Word &word, QWidget *parent) : QWidget(parent), m_word(word) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(solver_texts::spokenClue(word.number, word.across, word.clue));
}

void ClueTile::setLook(const ClueTileLook &look, const QColor &localColor) {
    if (look == m_look && localColor == m_localColor)
        return;
    // More avatars narrow the text and a heavier font may wrap differently; a change of
    // background, bar or grey leaves the size alone.
    const bool relayout = look.others.size() != m_look.others.size() || look.emphasised != m_look.emphasised;
    m_look = look;
    m_localColor = localColor;
    if (relayout)
        updateGeometry();
    update();
}

QFont ClueTile::clueFont() const {
    return uiFont(15, m_look.emphasised ? QFont::DemiBold : QFont::Normal);
}

int ClueTile::textWidth(int width) const {
    const int avatars = int(m_look.others.size());
    // Each avatar takes 26, and the last one's gap is swapped for the wider gap to the text: two
    // need 52 + 12 - 4 = 60, so a tile 320 wide leaves 250 - 60 = 190 for the text.
    const int avatarSpace = avatars ? avatars * (kAvatarSize + kAvatarGap) + kTileGap - kAvatarGap : 0;
    return std::max(40, width - kTilePadX - kNumberWidth - kTileGap - kTilePadX - avatarSpace);
}

int ClueTile::heightForWidth(int width) const {
    // An empty clue is measured as one space, so it still gets the height of a line. The row is
    // never lower than an avatar plus the padding.
    QTextLayout layout(m_word.clue.isEmpty() ? QStringLiteral(" ") : m_word.clue, clueFont());
    const qreal text = layoutText(layout, textWidth(width));
    return int(std::ceil(std::max<qreal>(text, kAvatarSize))) + 2 * kTilePadY;
}

QSize ClueTile::sizeHint() const {
    return {320, heightForWidth(320)};
}

QRect ClueTile::avatarRect(int index) const {
    const int count = int(m_look.others.size());
    // Counts back from the right edge, so the last avatar ends at the padding: in a width of 320,
    // two avatars start at 258 and 284, and 284 + 22 = 306.
    const int x = width() - kTilePadX - (count - index) * (kAvatarSize + kAvatarGap) + kAvatarGap;
    return QRect(x, kTilePadY, kAvatarSize, kAvatarSize);
}

void ClueTile::paintEvent(QPaintEvent *) {
    const Theme &theme = currentTheme();
    const Palette &colors = theme.palette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The qualifier is needed because the local variable hides the function of the same name.
    const QColor playerColor = wordlark::playerColor(m_look.playerColor);
    switch (m_look.background) {
    case ClueTileLook::Background::current:
        painter.fillRect(rect(), colors.clueActive);
        break;
    case ClueTileLook::Background::crossing:
        painter.fillRect(rect(), colors.clueCrossing);
        break;
    case ClueTileLook::Background::player:
        painter.fillRect(rect(), blend(playerColor, colors.surface, 0.14));
        break;
    case ClueTileLook::Background::none:
        break;
    }
    if (m_look.bar != ClueTileLook::Bar::none)
        painter.fillRect(QRect(0, 0, kTileBarWidth, height()),
                         m_look.bar == ClueTileLook::Bar::local ? m_localColor : playerColor);

    const QColor numberColor = m_look.greyed ? theme.scheme.outline : colors.strongText;
    const QColor textColor = m_look.greyed ? theme.scheme.outline : colors.softText;

    QFont numberFont = uiFont(15, QFont::Bold);
    painter.setFont(numberFont);
    painter.setPen(numberColor);
    const QFontMetrics numberMetrics(numberFont);
    painter.drawText(QRect(kTilePadX, kTilePadY, kNumberWidth, numberMetrics.height()),
                     Qt::AlignRight | Qt::AlignTop, QString::number(m_word.number));

    QTextLayout layout(m_word.clue, clueFont());
    // The layout has no lines to draw until this has run.
    layoutText(layout, textWidth(width()));
    painter.setPen(textColor);
    layout.draw(&painter, QPointF(kTilePadX + kNumberWidth + kTileGap, kTilePadY));

    const QFont letterFont = uiFont(12, QFont::Bold);
    painter.setFont(letterFont);
    for (int i = 0; i < m_look.others.size(); ++i) {
        const RemotePlayer &player = m_look.others.at(i);
        const QRect area = avatarRect(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wordlark::playerColor(player.color));
        painter.drawEllipse(area);
        painter.setPen(Qt::white);
        const QString letter = player.name.isEmpty() ? QStringLiteral("?") : player.name.left(1).toUpper();
        painter.drawText(area, Qt::AlignCenter, letter);
    }
}

void ClueTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen(&m_word);
}

bool ClueTile::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < m_look.others.size(); ++i) {
            if (avatarRect(i).contains(help->pos())) {
                const QString name = m_look.others.at(i).name;
                // The avatar's rectangle limits the tooltip, so it goes away when the mouse leaves
                // that avatar. Without a name function the plain name is used.
                QToolTip::showText(
                    help->globalPos(),
                    plainToolTip((m_shownName ? m_shownName(name) : name) + QStringLiteral(" is here")), this,
                    avatarRect(i));
                return true;
            }
        }
        // Away from the avatars an old tooltip is taken down, and returning true keeps QWidget's
        // own tooltip handling out.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace wordlark

#include "moc_clue_tile.cpp"
