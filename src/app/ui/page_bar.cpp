/*
 * Builds the top row of a page from a flat back button and a title that takes the remaining width,
 * then paints a gradient behind both. The children have transparent backgrounds, so what
 * paintEvent() draws shows through them. The gradient painting is a free function, so a bar of
 * another class can use it too.
 */
#include "app/ui/page_bar.h"

#include "app/palette.h"
#include "app/ui/icons.h"
#include "app/ui/navigator.h"
#include "app/ui/plain_label.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

namespace wordlark {

PageBar::PageBar(const QString &title, QWidget *parent)
    : QWidget(parent), m_back(new QToolButton(this)), m_title(new PlainLabel(title, this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);

    m_back->setIcon(Icons::icon(icons::kArrowBack, Qt::white));
    m_back->setIconSize(QSize(24, 24));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: "
                       "20px; padding: 8px; }"
                       "QToolButton:hover { background-color: rgba(255,255,255,30); }"
                       "QToolButton:focus { border: 2px solid rgba(255,255,255,160); }"));
    // The navigator is looked up at each click, by the place the bar has in the widget tree at
    // that moment. When the lookup gives none, the click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = navigatorOf(this))
            navigator->maybePop();
    });
    row->addWidget(m_back);

    m_title->setFont(uiFont(20, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(m_title, 1);
}

QString PageBar::title() const {
    return m_title->text();
}

void paintBarGradient(QWidget &bar) {
    QPainter painter(&bar);
    QLinearGradient gradient(0, 0, bar.width(), 0);
    // The stops are spread evenly from 0 to 1: three colours would fall at 0, 0.5 and 1. The
    // division needs at least two colours.
    for (int i = 0; i < int(kPageBarGradient.size()); ++i)
        gradient.setColorAt(double(i) / (kPageBarGradient.size() - 1), QColor::fromRgba(kPageBarGradient[i]));
    painter.fillRect(bar.rect(), gradient);
}

void PageBar::paintEvent(QPaintEvent *) {
    paintBarGradient(*this);
}

} // namespace wordlark

#include "moc_page_bar.cpp"
