/*
 * Draws a pill-shaped button that moves on two clocks: a looping cycle that runs m_t from 0 to 1,
 * and a short hover animation that moves m_hoverScale between 1 and 1.07. A tick of either only
 * stores the number and asks for a repaint; paintEvent() turns both into one transform and draws
 * the glows, pill, label and highlights through it. The pill's size follows from its font.
 * Showing, hiding and the reduced-motion setting start or stop the cycle, so a hidden button does
 * not keep repainting.
 */
#include "app/ui/play_now_button.h"

#include "app/ui/icons.h"
#include "app/ui/motion.h"
#include "app/ui/shadow.h"
#include "app/ui/theme.h"
#include "app/ui/warm_gradient.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace wordlark {

namespace {

constexpr int kPillPadX = 38;
constexpr int kPillPadY = 18;
constexpr int kIconSize = 34;
constexpr int kIconGap = 8;
// Room around the pill for the glows, the rise and the growth.
constexpr int kGlowMarginX = 48;
constexpr int kGlowMarginTop = 40;
constexpr int kGlowMarginBottom = 44;
constexpr qreal kHoverScale = 1.07;
constexpr int kHoverMs = 150;

const QString &playNowText() {
    static const QString text = QStringLiteral("Play Now!");
    return text;
}

// Measuring and painting must both use this font, or the pill would no longer fit its text.
QFont labelFont() {
    QFont font = uiFont(24, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}

} // namespace

PlayNowButton::PlayNowButton(QWidget *parent)
    : QAbstractButton(parent), m_cycle(new QVariantAnimation(this)), m_hover(new QVariantAnimation(this)) {
    setText(playNowText());
    setAccessibleName(QStringLiteral("Play now"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_cycle->setStartValue(0.0);
    m_cycle->setEndValue(1.0);
    m_cycle->setDuration(kCycleMs);
    // Loops until stopped. The pill is in its rest pose at both 0 and 1, so the wrap shows no
    // jump.
    m_cycle->setLoopCount(-1);
    connect(m_cycle, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_t = value.toReal();
        update();
    });
    m_hover->setDuration(kHoverMs);
    m_hover->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverScale = value.toReal();
        update();
    });
    connect(&Motion::instance(), &Motion::changed, this, &PlayNowButton::updateCycle);
}

QSizeF PlayNowButton::pillSize() const {
    const QFontMetricsF metrics(labelFont());
    const qreal contentWidth = kIconSize + kIconGap + metrics.horizontalAdvance(playNowText());
    const qreal contentHeight = std::max<qreal>(kIconSize, metrics.height());
    // Rounded up to whole numbers, so the int conversions in sizeHint() lose nothing.
    return {std::ceil(contentWidth + 2 * kPillPadX), std::ceil(contentHeight + 2 * kPillPadY)};
}

QSize PlayNowButton::sizeHint() const {
    const QSizeF pill = pillSize();
    return QSize(int(pill.width()) + 2 * kGlowMarginX,
                 int(pill.height()) + kGlowMarginTop + kGlowMarginBottom);
}

// The pill is centred across the widget but pinned to the top margin, so extra height ends up
// below it.
QRectF PlayNowButton::pillRect() const {
    const QSizeF pill = pillSize();
    return QRectF((width() - pill.width()) / 2, kGlowMarginTop, pill.width(), pill.height());
}

// Only the pill takes clicks, not the glow margins around it. The test uses the pill at rest, so
// the target stays put while the drawing bounces or grows.
bool PlayNowButton::hitButton(const QPoint &pos) const {
    return pillPath(pillRect()).contains(pos);
}

bool PlayNowButton::isAnimating() const {
    return m_cycle->state() == QAbstractAnimation::Running;
}

QTransform PlayNowButton::pillTransform(qreal t, qreal hover) const {
    const QPointF centre = pillRect().center();
    qreal rise = 0, growth = 0, turn = 0;
    // The first third is a hop along half a sine wave: at t = 0.165 the sine is 1, so the pill is
    // 10 higher and its scale is the hover scale plus 0.04. Both are back to 0 at the end of the
    // phase.
    if (t < 0.33) {
        const qreal b = std::sin(std::numbers::pi * t / 0.33);
        rise = 10 * b;
        growth = 0.04 * b;
    } else if (t < 0.6) {
        // Two full swings that die away: at a = 0.125 the turn is 0.06 * 0.875 = 0.0525 radians,
        // about 3 degrees. The factor 1 - a brings it to 0 at t = 0.6, after which the pill rests
        // while the shine crosses it.
        const qreal a = (t - 0.33) / 0.27;
        turn = 0.06 * std::sin(4 * std::numbers::pi * a) * (1 - a);
    }
    const qreal scale = hover + growth;
    QTransform transform;
    // The steps apply to a point from the last to the first: the centre moves to the origin, the
    // pill is scaled and turned there, then put back, raised by the hop. Without the two moves it
    // would grow and turn about the widget's corner.
    transform.translate(centre.x(), centre.y() - rise);
    transform.rotateRadians(turn);
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// In these units -1 is the pill's left edge and 1 its right edge. At t = 0.8, p is 0.5 and the
// result is (0, 1), a slanted band right of the centre. It runs from (-3, -2) to (3, 4), so it
// enters and leaves outside the pill.
std::optional<std::pair<qreal, qreal>> PlayNowButton::shineAlignment(qreal t) {
    if (t < 0.6)
        return std::nullopt;
    const qreal p = (t - 0.6) / 0.4;
    return std::pair{6 * p - 3, 6 * p - 2};
}

void PlayNowButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF pill = pillRect();
    const QPainterPath path = pillPath(pill);
    painter.setTransform(pillTransform(m_t, m_hoverScale));

    // Blurring is too slow for every frame, so the glows are rendered once from the pill at rest,
    // and the painter's transform then moves and scales the kept images along with it.
    if (m_glows.empty()) {
        // Pink below, amber all round.
        for (const Shadow &glow : {Shadow{QColor(0xDB, 0x27, 0x77, 0x80), {0, 10}, 26, 0},
                                   Shadow{QColor(0xFB, 0xBF, 0x24, 0x55), {0, 0}, 40, 2}}) {
            QPointF topLeft;
            QImage image = glow.render(path, devicePixelRatioF(), &topLeft);
            m_glows.emplace_back(topLeft, std::move(image));
        }
    }
    for (const auto &[topLeft, image] : m_glows)
        painter.drawImage(topLeft, image);

    painter.setPen(Qt::NoPen);
    painter.setBrush(warmGradient(pill));
    painter.drawPath(path);

    // Icon and label, centred as a row.
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal rowWidth = kIconSize + kIconGap + metrics.horizontalAdvance(playNowText());
    const qreal left = pill.center().x() - rowWidth / 2;
    Icons::draw(painter, QRectF(left, pill.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                icons::kPlayArrow, Qt::white);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The rectangle has the width of the whole row, icon included, which leaves the left-aligned
    // label spare room.
    painter.drawText(QRectF(left + kIconSize + kIconGap, pill.top(), rowWidth, pill.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, playNowText());

    // The gloss and the shine are filled as rectangles; the clip keeps them within the pill's
    // round ends.
    painter.setClipPath(path);
    QLinearGradient gloss(pill.topLeft(), QPointF(pill.left(), pill.top() + 0.55 * pill.height()));
    gloss.setColorAt(0, QColor(255, 255, 255, int(0.38 * 255)));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(pill, gloss);

    if (const auto shine = shineAlignment(m_t)) {
        auto at = [&](qreal x, qreal y) {
            return QPointF(pill.center().x() + x * pill.width() / 2,
                           pill.center().y() + y * pill.height() / 2);
        };
        QLinearGradient band(at(shine->first, -1), at(shine->second, 1));
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, int(0.6 * 255)));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(pill, band);
    }

    if (hasFocus()) {
        // The focus ring lies 5 outside the pill, where the clip would cut it off.
        painter.setClipping(false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 3));
        painter.drawPath(pillPath(pill.adjusted(-5, -5, 5, 5)));
    }
}

// Compares the wanted state with the actual one, so a repeated call does not restart a running
// cycle. Stopping also sets m_t back to 0, or the pill would freeze in the middle of a hop or a
// turn.
void PlayNowButton::updateCycle() {
    const bool run = isVisible() && !Motion::instance().reduced();
    if (run && !isAnimating()) {
        m_cycle->start();
    } else if (!run && isAnimating()) {
        m_cycle->stop();
        m_t = 0;
        update();
    }
}

void PlayNowButton::animateHover(qreal to) {
    if (Motion::instance().reduced()) {
        m_hoverScale = to;
        update();
        return;
    }
    // The new run starts from the scale shown now, so a pointer that leaves while the pill is
    // still growing makes it shrink from there without a jump.
    m_hover->stop();
    m_hover->setStartValue(m_hoverScale);
    m_hover->setEndValue(to);
    m_hover->start();
}

void PlayNowButton::enterEvent(QEnterEvent *event) {
    animateHover(kHoverScale);
    QAbstractButton::enterEvent(event);
}

void PlayNowButton::leaveEvent(QEvent *event) {
    animateHover(1.0);
    QAbstractButton::leaveEvent(event);
}

void PlayNowButton::showEvent(QShowEvent *event) {
    QAbstractButton::showEvent(event);
    updateCycle();
}

void PlayNowButton::hideEvent(QHideEvent *event) {
    QAbstractButton::hideEvent(event);
    updateCycle();
}

void PlayNowButton::resizeEvent(QResizeEvent *event) {
    // The kept glow positions depend on where the pill lies, which follows the widget's width. The
    // next paint renders them again.
    m_glows.clear();
    QAbstractButton::resizeEvent(event);
}

} // namespace wordlark

#include "moc_play_now_button.cpp"
