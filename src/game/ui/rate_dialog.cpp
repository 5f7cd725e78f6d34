/*
 * Shows a message, a row of stars and a line of words for the chosen rating, and returns the
 * rating when confirmed. A click on the stars arrives as a request: setValue() stores the number,
 * passes it back to the stars and cross-fades the words. Two labels share one grid cell for this,
 * and m_front tells which of them holds the current words.
 */
#include "game/ui/rate_dialog.h"

#include "app/ui/icons.h"
#include "app/ui/modal_dialog.h"
#include "app/ui/motion.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/ui/star_rating.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wordlark {

namespace {

// The label must already carry a QGraphicsOpacityEffect, as the constructor gives both labels,
// because the cast is not checked. Starting from the present opacity lets a label caught in the
// middle of a fade go on without a jump.
void fade(QLabel *label, qreal to) {
    auto *effect = static_cast<QGraphicsOpacityEffect *>(label->graphicsEffect());
    auto *animation = new QPropertyAnimation(effect, "opacity", label);
    animation->setDuration(motionMs(RateDialog::kFadeMs));
    animation->setStartValue(effect->opacity());
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QString RateDialog::label(int value) {
    switch (value) {
    case 1:
        return QStringLiteral("Not for me");
    case 2:
        return QStringLiteral("It was OK");
    case 3:
        return QStringLiteral("Good one");
    case 4:
        return QStringLiteral("Great puzzle");
    case 5:
        return QStringLiteral("Loved it!");
    // Zero ends up here together with anything outside 1 to 5.
    default:
        return QStringLiteral("No rating");
    }
}

// The starting value is clamped, so 7 opens with five stars and -1 with none.
RateDialog::RateDialog(QWidget *parent, const Options &options)
    : DialogFrame(parent, options.title, icons::kCelebration, currentTheme().palette.done),
      m_value(std::clamp(options.start, 0, 5)), m_stars(new StarRating(44, this)) {
    setMinimumWidth(440);
    addMessage(options.message, Qt::AlignHCenter);
    m_stars->setValue(m_value);
    content()->addWidget(m_stars, 0, Qt::AlignHCenter);
    connect(m_stars, &StarRating::changeRequested, this, &RateDialog::setValue);

    // Two labels in one place, so the old one can fade out as the new one fades in.
    auto *labels = new QWidget(this);
    auto *grid = new QGridLayout(labels);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        m_labels[i] = new PlainLabel(labels);
        m_labels[i]->setAlignment(Qt::AlignCenter);
        m_labels[i]->setFont(uiFont(16, QFont::DemiBold));
        auto *effect = new QGraphicsOpacityEffect(m_labels[i]);
        effect->setOpacity(i == 0 ? 1.0 : 0.0);
        m_labels[i]->setGraphicsEffect(effect);
        grid->addWidget(m_labels[i], 0, 0);
    }
    m_labels[0]->setText(label(m_value));
    content()->addWidget(labels);

    setDismissible(options.dismissible);
    if (options.showCancel)
        addAction(QStringLiteral("Cancel"), ActionKind::Text, QDialog::Rejected);
    addAction(options.confirmLabel, ActionKind::Filled, QDialog::Accepted);
}

// Reads the incoming label, so the new words are returned as soon as setValue() has run, even
// while the fade is still going.
QString RateDialog::shownLabel() const {
    return m_labels[m_front]->text();
}

// Repeating the current value must do nothing, or the same words would fade out and in again.
// Going from 0 to 3 with m_front at 0, label 0 fades out with "No rating", m_front becomes 1, and
// label 1 gets "Good one" before it fades in.
void RateDialog::setValue(int value) {
    if (value == m_value)
        return;
    m_value = value;
    m_stars->setValue(value);
    fade(m_labels[m_front], 0.0);
    m_front = 1 - m_front;
    m_labels[m_front]->setText(label(value));
    fade(m_labels[m_front], 1.0);
}

// Zero stars is an answer too: it comes back as an optional holding 0, so callers must test
// whether there is a value, not whether it is nonzero.
std::optional<int> RateDialog::ask(QWidget *parent, const Options &options) {
    return askModally(new RateDialog(parent, options),
                      [](RateDialog &dialog) { return std::optional<int>(dialog.value()); });
}

} // namespace wordlark

#include "moc_rate_dialog.cpp"
