#include "library/ui/suggestion_card.h"

#include "app/palette.h"
#include "app/ui/icons.h"
#include "app/ui/motion.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"
#include "game/format_time.h"
#include "game/ui/elided_text.h"
#include "game/ui/grid_preview.h"
#include "game/ui/star_rating.h"
#include "game/ui/theme_watch.h"
#include "library/date_texts.h"
#include "library/home_state.h"
#include "library/ui/home_look.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wordlark {

using namespace home_look;

namespace {

constexpr char16_t kHourglass = 0xe88b;

// The page-shaped stand-in for a PDF-only puzzle's grid.
class PdfBox : public QWidget {
public:
    PdfBox(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal h = height() * 0.92, w = std::min(width() * 0.92, h * 0.78);
        const QRectF page((width() - w) / 2, (height() - h) / 2, w, h);
        painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(page, 6, 6);
        const qreal icon = std::min(w, h) * (m_compact ? 0.6 : 0.4);
        const QRectF iconBox(page.center().x() - icon / 2, page.top() + h * (m_compact ? 0.2 : 0.28), icon,
                             icon);
        Icons::draw(painter, iconBox, home_look::kPdf, QColor::fromRgb(kPink));
        if (!m_compact) {
            painter.setPen(QColor(0x6B, 0x68, 0x80));
            painter.setFont(uiFont(13, QFont::DemiBold));
            painter.drawText(QRectF(page.left(), iconBox.bottom() + 6, page.width(), 24), Qt::AlignCenter,
                             QStringLiteral("PDF only"));
        }
    }

private:
    bool m_compact;
};

// A square box that keeps its side at the height it is given.
class SquareBox : public QStackedWidget {
public:
    SquareBox(int side, QWidget *parent) : QStackedWidget(parent) { setFixedSize(side, side); }
};

QPushButton *cardButton(const QString &text, char16_t glyph, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setIcon(Icons::icon(glyph, currentTheme().scheme.primary));
    button->setCursor(Qt::PointingHandCursor);
    style::setVariant(button, "outlined");
    return button;
}

QToolButton *stackedButton(const QString &text, char16_t glyph, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(Icons::icon(glyph, currentTheme().scheme.primary));
    button->setIconSize(QSize(22, 22));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Pills.

PillRow::PillRow(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PillRow::setPills(QList<Pill> pills) {
    m_pills = std::move(pills);
    updateGeometry();
    update();
}

QSize PillRow::sizeHint() const {
    qreal width = 0;
    for (const Pill &pill : m_pills)
        width += pillWidth(pill.text) + 6;
    return QSize(int(width), 22);
}

void PillRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    qreal x = 0;
    for (const Pill &pill : m_pills) {
        const qreal w = pillWidth(pill.text);
        paintPill(painter, QRectF(x, 0, w, 22), pill.text, pill.color);
        x += w + 6;
    }
}

// Card.

SuggestionCard::SuggestionCard(HomeState &state, PuzzleOf puzzleOf, bool compact, QWidget *parent)
    : QFrame(parent), m_state(state), m_puzzleOf(std::move(puzzleOf)), m_compact(compact) {
    build();
    home_look::followTheme(this, [this] { restyle(); });
    restyle();
    refresh();
}

void SuggestionCard::restyle() {
    const QColor primary = currentTheme().scheme.primary;
    m_play->setIcon(Icons::icon(icons::kPlayArrow, currentTheme().scheme.onPrimary));
    m_randomize->setIcon(Icons::icon(kShuffle, primary));
    m_print->setIcon(Icons::icon(m_printing ? kHourglass : kPrint, primary));
    m_markDone->setIcon(Icons::icon(kCheckCircle, wordlark::palette().done));
    m_markDone->setStyleSheet(
        QStringLiteral("QAbstractButton { color: %1; background-color: %2; border: 1px "
                       "solid #16A34A; } QAbstractButton:hover { background-color: %3; }")
            .arg(wordlark::palette().done.name(), wordlark::palette().doneBackground.name(),
                 wordlark::palette().doneBackground.darker(104).name()));
    m_meta->setStyleSheet(QStringLiteral("color: %1;").arg(wordlark::palette().softText.name()));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(wordlark::palette().softText.name()));
    m_completeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(wordlark::palette().softText.name()));
    m_title->setColor(wordlark::palette().strongText);
    if (m_notes)
        m_notes->setColor(wordlark::palette().softText);
    update();
}

void SuggestionCard::build() {
    setAttribute(Qt::WA_StyledBackground, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QStackedWidget(this);
    outer->addWidget(m_content);

    m_empty = new PlainLabel(QStringLiteral("Nothing to suggest right now."), m_content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(uiFont(15));
    m_empty->setMinimumHeight(96);
    m_content->addWidget(m_empty);

    m_card = new QWidget(m_content);
    m_content->addWidget(m_card);

    const int side = m_compact ? 76 : 188;
    m_previewStack = new SquareBox(side, m_card);
    m_pdfBox = new PdfBox(m_compact, m_previewStack);
    m_previewStack->addWidget(m_pdfBox);
    m_preview = nullptr;

    m_pills = new PillRow(m_card);
    m_title = new ElidedText(2, m_card);
    m_title->setFont(uiFont(m_compact ? 19 : 26, QFont::ExtraBold));
    m_meta = new PlainLabel(m_card);
    m_meta->setFont(uiFont(m_compact ? 13 : 14));
    m_meta->setWordWrap(false);
    m_meta->setMinimumWidth(0);
    m_meta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stars = new StarRating(m_compact ? 24 : 24, m_card);
    m_complete = new QCheckBox(m_card);
    m_complete->setAccessibleName(QStringLiteral("Complete"));
    m_complete->setCursor(Qt::PointingHandCursor);
    m_completeLabel = new PlainLabel(QStringLiteral("Complete"), m_card);
    m_completeLabel->setFont(uiFont(14, QFont::DemiBold));
    m_completeLabel->setCursor(Qt::PointingHandCursor);
    m_completeLabel->installEventFilter(this);

    m_play = new QPushButton(m_card);
    style::setVariant(m_play, "filled");
    m_play->setCursor(Qt::PointingHandCursor);
    m_play->setMinimumHeight(44);
    m_play->setFont(uiFont(15, QFont::Bold));
    m_play->setIconSize(QSize(22, 22));
    m_restart = new QPushButton(QStringLiteral("Restart puzzle"), m_card);
    m_restart->setCursor(Qt::PointingHandCursor);

    auto *ratingRow = new QHBoxLayout;
    ratingRow->setSpacing(6);
    ratingRow->addWidget(m_stars);
    ratingRow->addStretch();
    ratingRow->addWidget(m_complete);
    ratingRow->addWidget(m_completeLabel);

    if (m_compact) {
        m_print = stackedButton(QStringLiteral("Print"), kPrint, m_card);
        m_markDone = stackedButton(QStringLiteral("Mark Done"), kCheckCircle, m_card);
        m_randomize = stackedButton(QStringLiteral("Randomize"), kShuffle, m_card);
        auto *layout = new QVBoxLayout(m_card);
        layout->setContentsMargins(16, 16, 16, 12);
        layout->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(m_previewStack, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(m_pills);
        column->addWidget(m_title);
        column->addWidget(m_meta);
        column->addStretch();
        top->addLayout(column, 1);
        layout->addLayout(top);
        layout->addLayout(ratingRow);
        layout->addWidget(m_play);
        auto *three = new QHBoxLayout;
        three->setSpacing(8);
        three->addWidget(m_print);
        three->addWidget(m_markDone);
        three->addWidget(m_randomize);
        layout->addLayout(three);
        layout->addWidget(m_restart, 0, Qt::AlignHCenter);
    } else {
        m_print = cardButton(QStringLiteral("Print\u2026"), kPrint, m_card);
        m_print->setToolTip(QStringLiteral("Print this puzzle (Ctrl+P)"));
        m_markDone = cardButton(QStringLiteral("Mark Done"), kCheckCircle, m_card);
        m_markDone->setToolTip(QStringLiteral("Mark complete, rate it, and pick another (Ctrl+D)"));
        m_randomize = cardButton(QStringLiteral("Randomize"), kShuffle, m_card);
        m_randomize->setToolTip(QStringLiteral("Suggest a different unfinished puzzle (Ctrl+R)"));
        m_notes = new ElidedText(3, m_card);
        QFont italic = uiFont(14);
        italic.setItalic(true);
        m_notes->setFont(italic);

        auto *layout = new QHBoxLayout(m_card);
        layout->setContentsMargins(22, 22, 22, 22);
        layout->setSpacing(24);
        layout->addWidget(m_previewStack, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(8);
        column->addWidget(m_pills);
        column->addWidget(m_title);
        column->addWidget(m_meta);
        column->addWidget(m_notes);
        column->addStretch();
        column->addLayout(ratingRow);
        layout->addLayout(column, 1);
        auto *buttons = new QVBoxLayout;
        buttons->setSpacing(8);
        for (QWidget *button : {static_cast<QWidget *>(m_play), static_cast<QWidget *>(m_print),
                                static_cast<QWidget *>(m_markDone), static_cast<QWidget *>(m_randomize)}) {
            button->setMinimumWidth(200);
            buttons->addWidget(button);
        }
        buttons->addWidget(m_restart);
        buttons->addStretch();
        layout->addLayout(buttons);
    }

    m_fadeOverlay = new QLabel(this);
    m_fadeOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fadeOverlay->hide();
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(motionMs(kFadeMs));
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_fadeOverlay->graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    connect(m_fade, &QVariantAnimation::finished, m_fadeOverlay, &QWidget::hide);

    connect(m_play, &QPushButton::clicked, this, &SuggestionCard::playRequested);
    connect(m_print, &QAbstractButton::clicked, this, &SuggestionCard::printRequested);
    connect(m_markDone, &QAbstractButton::clicked, this, &SuggestionCard::markDoneRequested);
    connect(m_randomize, &QAbstractButton::clicked, this, &SuggestionCard::randomizeRequested);
    connect(m_restart, &QPushButton::clicked, this, &SuggestionCard::restartRequested);
    connect(m_stars, &StarRating::changeRequested, this, &SuggestionCard::starsChosen);
    connect(m_complete, &QCheckBox::clicked, this, [this](bool checked) {
        m_complete->setChecked(!checked); // the state decides
        emit doneToggled(checked);
    });
}

bool SuggestionCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_completeLabel && event->type() == QEvent::MouseButtonRelease) {
        emit doneToggled(!m_complete->isChecked());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void SuggestionCard::refresh() {
    const Entry *entry = m_state.current();
    const QString stem = entry ? entry->stem : QString();
    if (stem != m_shownStem && isVisible() && m_content->currentWidget() == m_card)
        fadeFrom(grab());
    m_shownStem = stem;
    if (!entry) {
        m_content->setCurrentWidget(m_empty);
        return;
    }
    m_content->setCurrentWidget(m_card);
    const Palette &colors = wordlark::palette();
    const PuzFile *puzzle = m_puzzleOf(*entry);
    if (puzzle) {
        if (!m_preview) {
            m_preview = new GridPreview(*puzzle, m_previewStack);
            m_previewStack->addWidget(m_preview);
        } else {
            m_preview->setPuzzle(*puzzle);
        }
        m_previewStack->setCurrentWidget(m_preview);
    } else {
        m_previewStack->setCurrentWidget(m_pdfBox);
    }

    const bool done = m_state.isDone(*entry);
    const double progress = m_state.progressOf(*entry);
    const int seconds = m_state.secondsOf(*entry);
    QList<PillRow::Pill> pills{{QStringLiteral("UP NEXT"), currentTheme().scheme.primary}};
    if (m_compact) {
        if (done)
            pills.append({QStringLiteral("DONE"), QColor::fromRgb(kGreen)});
        else if (progress > 0)
            pills.append(
                {QString::number(qRound(progress * 100)) + QLatin1Char('%'), QColor::fromRgb(kAmber)});
    } else {
        if (!entry->size.isEmpty())
            pills.append({entry->size, QColor::fromRgb(kBlue)});
        if (entry->officialPdfPath)
            pills.append({QStringLiteral("PRINT EDITION"), QColor::fromRgb(kPink)});
        if (done)
            pills.append({QStringLiteral("DONE") +
                              (seconds > 0 ? QStringLiteral(" \u00B7 ") + formatTime(seconds) : QString()),
                          QColor::fromRgb(kGreen)});
        else if (progress > 0)
            pills.append(
                {QStringLiteral("IN PROGRESS \u00B7 ") + m_state.status(*entry), QColor::fromRgb(kAmber)});
    }
    m_pills->setPills(pills);
    m_title->setText(entry->title);
    m_title->setColor(colors.strongText);

    QStringList meta;
    if (entry->date)
        meta.append(m_compact ? shortDate(*entry->date) : longDate(*entry->date));
    if (!entry->author.isEmpty())
        meta.append(entry->author);
    m_meta->setText(meta.join(QStringLiteral("  \u00B7  ")));
    m_meta->setVisible(!meta.isEmpty());
    if (m_notes) {
        m_notes->setText(entry->notes);
        m_notes->setVisible(!entry->notes.isEmpty());
    }
    m_stars->setValue(m_state.stars(*entry));
    m_complete->setChecked(done);

    const bool playable = entry->puzPath.has_value();
    m_play->setText(progress > 0 && !done ? QStringLiteral("Continue") : QStringLiteral("Play"));
    m_play->setEnabled(playable);
    if (!m_compact)
        m_play->setToolTip(playable ? QStringLiteral("Solve on screen (Ctrl+Enter)")
                                    : QStringLiteral("This puzzle is a PDF only"));
    m_restart->setVisible(m_state.restartOffered(*entry));
}

void SuggestionCard::setPrinting(bool printing) {
    m_printing = printing;
    m_print->setEnabled(!printing);
    if (!m_compact)
        m_print->setIcon(Icons::icon(printing ? kHourglass : kPrint, currentTheme().scheme.primary));
}

QString SuggestionCard::titleText() const {
    return m_content->currentWidget() == m_card ? m_title->text() : m_empty->text();
}

QString SuggestionCard::metaText() const {
    return m_meta->text();
}

bool SuggestionCard::showsPdfBox() const {
    return m_content->currentWidget() == m_card && m_previewStack->currentWidget() == m_pdfBox;
}

bool SuggestionCard::isFading() const {
    return m_fade->state() == QAbstractAnimation::Running;
}

void SuggestionCard::fadeFrom(const QPixmap &old) {
    m_fadeOverlay->setPixmap(old);
    m_fadeOverlay->setGeometry(rect());
    auto *effect = new QGraphicsOpacityEffect(m_fadeOverlay);
    effect->setOpacity(1.0);
    m_fadeOverlay->setGraphicsEffect(effect);
    m_fadeOverlay->show();
    m_fadeOverlay->raise();
    m_fade->stop();
    m_fade->start();
}

void SuggestionCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &colors = wordlark::palette();
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, colors.cardGradient[0]);
    gradient.setColorAt(0.5, colors.cardGradient[1]);
    gradient.setColorAt(1, colors.cardGradient[2]);
    QColor border = currentTheme().scheme.outlineVariant;
    border.setAlphaF(0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

} // namespace wordlark

#include "moc_suggestion_card.cpp"
