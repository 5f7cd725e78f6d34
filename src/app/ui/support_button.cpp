#include "app/ui/support_button.h"

#include "app/ui/icons.h"
#include "app/ui/motion.h"
#include "app/ui/shadow.h"
#include "app/ui/theme.h"
#include "app/ui/warm_gradient.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>

namespace wordlark {

namespace {

constexpr int kPad = 15;
constexpr int kHeartSize = 26;
constexpr int kHeartGap = 10;
// Room around the pill for its shadow (blur 16, 6 points down).
constexpr int kShadowMargin = 16;
constexpr int kShadowMarginBottom = 22;

const QString &supportText() {
    static const QString text = QStringLiteral("Support Free Games!");
    return text;
}

// 15.5 points: drawn at twice the size and half the scale.
QFont doubledLabelFont() {
    return uiFont(31, QFont::Black);
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

SupportButton::SupportButton(std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_action(std::move(action)), m_resize(new QVariantAnimation(this)),
      m_beatAnimation(new QVariantAnimation(this)), m_shineAnimation(new QVariantAnimation(this)),
      m_cycle(new QPauseAnimation(kCycleMs, this)), m_autoClose(new QPauseAnimation(kTapOpenMs, this)) {
    setObjectName(QStringLiteral("supportButton"));
    setText(supportText());
    setAccessibleName(QStringLiteral("Support Free Games! About WORDLARK"));
    setToolTip(supportText());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_resize->setDuration(kResizeMs);
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyOpenness(value.toReal()); });

    m_beatAnimation->setDuration(kBeatMs);
    m_beatAnimation->setStartValue(0.0);
    m_beatAnimation->setEndValue(1.0);
    connect(m_beatAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_beat = value.toReal();
        update();
    });
    connect(m_beatAnimation, &QVariantAnimation::finished, this, [this] {
        m_beat = 0;
        update();
    });

    m_shineAnimation->setDuration(kShineMs);
    m_shineAnimation->setStartValue(0.0);
    m_shineAnimation->setEndValue(1.0);
    connect(m_shineAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_shineAnimation->state() == QAbstractAnimation::Running)
            m_shine = value.toReal();
        update();
    });
    connect(m_shineAnimation, &QVariantAnimation::finished, this, [this] {
        m_shine.reset();
        update();
        beat();
    });

    m_cycle->setLoopCount(-1);
    connect(m_cycle, &QAbstractAnimation::currentLoopChanged, this, &SupportButton::runShine);
    connect(m_autoClose, &QAbstractAnimation::finished, this, &SupportButton::close);
    connect(this, &QAbstractButton::clicked, this, &SupportButton::tap);
    connect(&Motion::instance(), &Motion::changed, this, &SupportButton::updateCycle);
    resize(sizeHint());
}

void SupportButton::setAnchor(const QPoint &bottomRight) {
    m_anchor = bottomRight;
    applyOpenness(m_openness);
}

bool SupportButton::isBeating() const {
    return m_beatAnimation->state() == QAbstractAnimation::Running;
}

bool SupportButton::isCycling() const {
    return m_cycle->state() == QAbstractAnimation::Running;
}

bool SupportButton::closesSoon() const {
    return m_autoClose->state() == QAbstractAnimation::Running;
}

qreal SupportButton::beatScale(qreal t) {
    // 1 → 1.22 → 1 → 1.14 → 1, the steps weighted 1, 1, 1 and 2.
    static const QEasingCurve curve = easeInOut();
    static constexpr std::array<qreal, 5> kAt = {0, 0.2, 0.4, 0.6, 1.0};
    static constexpr std::array<qreal, 5> kScale = {1.0, 1.22, 1.0, 1.14, 1.0};
    const qreal u = curve.valueForProgress(std::clamp<qreal>(t, 0, 1));
    for (std::size_t i = 1; i < kAt.size(); ++i) {
        if (u <= kAt[i]) {
            const qreal f = (u - kAt[i - 1]) / (kAt[i] - kAt[i - 1]);
            return kScale[i - 1] + f * (kScale[i] - kScale[i - 1]);
        }
    }
    return 1.0;
}

qreal SupportButton::labelWidth() const {
    return QFontMetricsF(doubledLabelFont()).horizontalAdvance(supportText()) / 2;
}

int SupportButton::widthFor(qreal openness) const {
    const qreal closed = 2 * kPad + kHeartSize;
    const qreal extra = kHeartGap + labelWidth();
    return 2 * kShadowMargin + int(std::ceil(closed + openness * extra));
}

QSize SupportButton::sizeHint() const {
    return QSize(widthFor(m_openness), kShadowMargin + 2 * kPad + kHeartSize + kShadowMarginBottom);
}

QRectF SupportButton::pillRect() const {
    return QRectF(kShadowMargin, kShadowMargin, width() - 2 * kShadowMargin, 2 * kPad + kHeartSize);
}

bool SupportButton::hitButton(const QPoint &pos) const {
    return pillPath(pillRect()).contains(pos);
}

void SupportButton::applyOpenness(qreal openness) {
    m_openness = openness;
    const QSize size = sizeHint();
    if (m_anchor)
        setGeometry(QRect(m_anchor->x() - size.width() + 1, m_anchor->y() - size.height() + 1, size.width(),
                          size.height()));
    else
        resize(size);
    update();
}

void SupportButton::animateTo(qreal openness) {
    m_resize->stop();
    if (Motion::instance().reduced()) {
        applyOpenness(openness);
        return;
    }
    m_resize->setStartValue(m_openness);
    m_resize->setEndValue(openness);
    m_resize->start();
}

void SupportButton::open() {
    m_autoClose->stop();
    m_open = true;
    animateTo(1);
}

void SupportButton::close() {
    m_autoClose->stop();
    m_open = false;
    animateTo(0);
}

void SupportButton::tap() {
    if (m_open) {
        close();
        if (m_action)
            m_action();
        return;
    }
    open();
    beat();
    m_autoClose->start();
}

void SupportButton::beat() {
    if (Motion::instance().reduced() || !isVisible())
        return;
    m_beatAnimation->stop();
    m_beatAnimation->start();
}

void SupportButton::runShine() {
    if (Motion::instance().reduced() || !isVisible())
        return;
    m_shineAnimation->stop();
    m_shine = 0;
    m_shineAnimation->start();
}

void SupportButton::updateCycle() {
    const bool run = isVisible() && !Motion::instance().reduced();
    if (run && !isCycling()) {
        m_cycle->start();
    } else if (!run) {
        m_cycle->stop();
        m_shineAnimation->stop();
        m_beatAnimation->stop();
        m_shine.reset();
        m_beat = 0;
        update();
    }
}

void SupportButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    open();
    beat();
}

void SupportButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    close();
}

void SupportButton::showEvent(QShowEvent *event) {
    QAbstractButton::showEvent(event);
    updateCycle();
}

void SupportButton::hideEvent(QHideEvent *event) {
    QAbstractButton::hideEvent(event);
    updateCycle();
}

void SupportButton::resizeEvent(QResizeEvent *event) {
    m_shadow = QImage();
    QAbstractButton::resizeEvent(event);
}

void SupportButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    const QPainterPath path = pillPath(pill);

    if (m_shadow.isNull())
        m_shadow = Shadow{QColor(0xDB, 0x27, 0x77, 0x66), {0, 6}, 16, 0}.render(path, devicePixelRatioF(),
                                                                                &m_shadowAt);
    painter.drawImage(m_shadowAt, m_shadow);

    painter.setPen(Qt::NoPen);
    painter.setBrush(warmGradient(pill));
    painter.drawPath(path);

    painter.save();
    painter.setClipPath(path);
    const QRectF heart(pill.left() + kPad, pill.top() + kPad, kHeartSize, kHeartSize);
    const qreal scale = heartScale();
    painter.translate(heart.center());
    painter.scale(scale, scale);
    painter.translate(-heart.center());
    Icons::draw(painter, heart, icons::kFavorite, Qt::white);
    painter.restore();

    if (m_openness > 0) {
        painter.save();
        painter.setClipRect(pill.adjusted(kPad, 0, -kPad / 2.0, 0));
        painter.setOpacity(std::clamp<qreal>(m_openness * 1.5, 0, 1));
        painter.scale(0.5, 0.5);
        painter.setFont(doubledLabelFont());
        painter.setPen(Qt::white);
        const qreal left = heart.right() + kHeartGap;
        painter.drawText(QRectF(2 * left, 2 * pill.top(), 2 * labelWidth() + 4, 2 * pill.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, supportText());
        painter.restore();
    }

    painter.save();
    painter.setClipPath(path);
    QLinearGradient gloss(pill.topLeft(), QPointF(pill.left(), pill.top() + 0.55 * pill.height()));
    gloss.setColorAt(0, QColor(255, 255, 255, int(0.35 * 255)));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(pill, gloss);
    if (m_shine) {
        const qreal v = *m_shine;
        auto at = [&](qreal x, qreal y) {
            return QPointF(pill.center().x() + x * pill.width() / 2,
                           pill.center().y() + y * pill.height() / 2);
        };
        QLinearGradient band(at(6 * v - 3, -1), at(6 * v - 2, 1));
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, int(0.55 * 255)));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(pill, band);
    }
    painter.restore();

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0xDB, 0x27, 0x77), 2));
        painter.drawPath(pillPath(pill.adjusted(-4, -4, 4, 4)));
    }
}

} // namespace wordlark

#include "moc_support_button.cpp"
