/*
 * Builds the opening screen, a centred column that scrolls in small windows, over a painted
 * gradient and grid. The play button, Enter in the name field and the page's own keys all lead to
 * play(), which settles the name, saves it and then runs the action the page was given. The
 * invitation line follows pendingJoin(), so it can change while the page is shown. Sizes that
 * depend on the window are set in resizeEvent().
 */
#include "app/ui/splash_page.h"

#include "app/logo_painter.h"
#include "app/ui/icons.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/page_keys.h"
#include "app/ui/plain_label.h"
#include "app/ui/play_now_button.h"
#include "app/ui/shadow.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "net/pending_join.h"
#include "net/player_names.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace wordlark {

namespace {

constexpr int kPadding = 24;
constexpr int kFieldWidth = 300;
constexpr int kNameLength = 24;
constexpr int kGridStep = 44;
constexpr QRgb kArt[] = {0xFF5B21B6, 0xFF4F46E5, 0xFF0284C7};

// The icon: the logo with rounded corners and a soft shadow below, which the
// column paints because it reaches outside the icon.
class SplashIcon : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        LogoPainter::paint(painter, rect());
    }
};

// A parent paints before its children, so a shadow drawn here lies beneath the icon. Nothing is
// drawn until the icon has been set.
class SplashColumn : public QWidget {
public:
    explicit SplashColumn(QWidget *parent) : QWidget(parent) {}
    QWidget *icon = nullptr;

protected:
    void paintEvent(QPaintEvent *) override {
        if (!icon)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // geometry() is in the column's coordinates, the same ones this painter uses, so it needs
        // no mapping.
        const QRectF box = icon->geometry();
        QPainterPath shape;
        shape.addRoundedRect(box, 0.22 * box.width(), 0.22 * box.width());
        Shadow{QColor(0, 0, 0, 0x40), {0, 12}, 30, 0}.paint(painter, shape);
    }
};

QLabel *whiteLabel(const QString &text, const QFont &font, int alpha, QWidget *parent) {
    auto *label = new PlainLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // Wrapping lets long text fit a narrow window instead of forcing the column wider.
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;").arg(alpha));
    return label;
}

} // namespace

int SplashPage::iconSide(const QSize &window) {
    // A window of 800 by 600 gives 168; 1920 by 1080 would give 302 and is held at 180, and a
    // shorter side of 300 would give 84 and is raised to 96.
    return std::clamp(int(0.28 * std::min(window.width(), window.height())), 96, 180);
}

SplashPage::SplashPage(Settings &settings, std::optional<QString> personaName, PlayAction play,
                       QWidget *parent)
    : Page(parent), m_settings(settings), m_playAction(std::move(play)) {
    setObjectName(QStringLiteral("splash"));
    // A click outside the name field takes the focus, so Space then plays.
    setFocusPolicy(Qt::ClickFocus);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this the scroll area and the widgets inside it could cover the art that the page
    // paints behind them.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *column = new SplashColumn(scroll);
    scroll->setWidget(column);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    layout->addStretch(1);

    m_icon = new SplashIcon(column);
    column->icon = m_icon;
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addSpacing(0); // 0.22 of the icon's side, set on resize

    QFont titleFont = uiFont(40, QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    layout->addWidget(whiteLabel(QStringLiteral("WORDLARK"), titleFont, 255, column));
    layout->addSpacing(6);
    layout->addWidget(whiteLabel(QStringLiteral("Crosswords are better together"), uiFont(17), 224, column));
    layout->addSpacing(28);

    m_name = new QLineEdit(column);
    m_name->setObjectName(QStringLiteral("splashName"));
    m_name->setFixedWidth(kFieldWidth);
    m_name->setMaxLength(kNameLength);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setFont(uiFont(18, QFont::Bold));
    m_name->setPlaceholderText(QStringLiteral("Your name"));
    m_name->setStyleSheet(QStringLiteral(
        "QLineEdit { background-color: rgba(255,255,255,40); color: white; border: 1px solid "
        "rgba(255,255,255,70);"
        " border-radius: 12px; padding: 10px 6px; selection-background-color: rgba(255,255,255,90); }"
        "QLineEdit:focus { border: 2px solid rgba(255,255,255,200); }"));
    QPalette fieldPalette = m_name->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
    m_name->setPalette(fieldPalette);
    m_name->addAction(Icons::icon(icons::kPerson, QColor(255, 255, 255, 220)), QLineEdit::LeadingPosition);
    QAction *dice = m_name->addAction(Icons::icon(icons::kCasino, Qt::white), QLineEdit::TrailingPosition);
    dice->setToolTip(QStringLiteral("Random name"));
    dice->setObjectName(QStringLiteral("randomName"));
    // Only fills the field; the name reaches the settings when play() runs.
    connect(dice, &QAction::triggered, this, [this] { m_name->setText(randomPlayerName()); });
    // Enter in the field has to come this way, since the page's key handler below declines keys
    // while a text field has the focus.
    connect(m_name, &QLineEdit::returnPressed, this, &SplashPage::play);
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    auto *hint = whiteLabel(QStringLiteral("Other players see this. Leave it blank for a random name."),
                            uiFont(13), 200, column);
    layout->addWidget(hint);

    m_invitation = whiteLabel(QString(), uiFont(15, QFont::Bold), 255, column);
    // The line keeps its height while empty, so a short invitation doesn't push the play button
    // down when it arrives.
    m_invitation->setMinimumHeight(26);
    layout->addWidget(m_invitation);

    m_play = new PlayNowButton(column);
    connect(m_play, &PlayNowButton::clicked, this, &SplashPage::play);
    layout->addWidget(m_play, 0, Qt::AlignHCenter);

    // The button's margin for its glow already keeps the two apart.
    m_about = new QPushButton(QStringLiteral("About WORDLARK"), column);
    m_about->setObjectName(QStringLiteral("about"));
    m_about->setIcon(Icons::icon(icons::kFavorite, Qt::white));
    m_about->setCursor(Qt::PointingHandCursor);
    m_about->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; } QPushButton:hover { background-color: rgba(255,255,255,30); }"
        "QPushButton:focus { border: 2px solid rgba(255,255,255,160); }"));
    // Stays hidden until setAboutAction() gives it something to do.
    m_about->hide();
    connect(m_about, &QPushButton::clicked, this, [this] {
        if (m_aboutAction)
            m_aboutAction();
    });
    layout->addWidget(m_about, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    QString start = settings.playerName;
    // A saved name wins over the persona's, which only fills the field and is not stored until
    // play() runs.
    if (start.isEmpty() && personaName)
        start = cleanName(*personaName);
    m_name->setText(start);

    // The label is filled once by hand because the signal only tells of later changes.
    showInvitation();
    connect(&pendingJoin(), &PendingJoin::changed, this, &SplashPage::showInvitation);

    new PageKeys(this, [this](QKeyEvent *key) {
        const bool playKey =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        // Inside the name field Space must type a blank, so the key is passed on there.
        if (!playKey || focusInTextField())
            return false;
        // The explicit this-> is needed: the constructor's parameter of the same name hides the
        // method, and its content has already been moved into m_playAction.
        this->play();
        return true;
    });
}

void SplashPage::setAboutAction(std::function<void()> about) {
    m_aboutAction = std::move(about);
    // An empty function hides the button again.
    m_about->setVisible(bool(m_aboutAction));
}

void SplashPage::showInvitation() {
    const auto &code = pendingJoin().value();
    // Without a code the text is cleared, so an invitation that is gone does not linger on the
    // page.
    m_invitation->setText(code ? QStringLiteral("You're invited to game ") + *code +
                                     QStringLiteral(". Press Play Now! to join.")
                               : QString());
}

// Trimming comes first, so a name made of blanks counts as empty and gets a random one. The name
// is put in the settings before they are saved and before the action runs, so a failed save does
// not stop the game from starting with it.
void SplashPage::play() {
    const QString typed = m_name->text().trimmed();
    const QString name = typed.isEmpty() ? randomPlayerName() : cleanName(typed);
    m_settings.playerName = name;
    try {
        m_settings.save();
    } catch (const std::exception &error) {
        // The name is kept for this run.
        showNotice(this, QStringLiteral("Could not save the settings: ") + errorMessage(error));
    }
    m_name->setText(name);
    // Takes the focus out of the name field, so a later Space or Enter plays instead of going to
    // the text.
    setFocus();
    if (!m_playAction)
        return;
    // The action gets a function that shows the settings' current name in the field again, in case
    // it has changed by then. The guarded pointer makes a late call do nothing once the page is
    // gone.
    m_playAction([page = QPointer<SplashPage>(this)] {
        if (page)
            page->m_name->setText(page->m_settings.playerName);
    });
}

void SplashPage::resizeEvent(QResizeEvent *event) {
    const int side = iconSide(size());
    m_icon->setFixedSize(side, side);
    auto *layout = static_cast<QVBoxLayout *>(m_icon->parentWidget()->layout());
    // The spacer is found by its place right after the icon, so an item added between the two
    // would break this. With an icon of 168 the gap becomes 36.
    const int gap = layout->indexOf(m_icon) + 1;
    if (auto *spacer = layout->itemAt(gap)->spacerItem())
        spacer->changeSize(0, int(0.22 * side), QSizePolicy::Fixed, QSizePolicy::Fixed);
    // changeSize() does not tell the layout, which would otherwise go on using the old gap.
    layout->invalidate();
    Page::resizeEvent(event);
}

void SplashPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRectF area = rect();
    QLinearGradient art(area.topLeft(), area.bottomRight());
    art.setColorAt(0, QColor::fromRgb(kArt[0]));
    art.setColorAt(0.52, QColor::fromRgb(kArt[1]));
    art.setColorAt(1, QColor::fromRgb(kArt[2]));
    painter.fillRect(area, art);

    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0, QColor(255, 255, 255, 0x1C));
    fade.setColorAt(0.85, QColor(255, 255, 255, 0));
    // The pen's brush fades from top to bottom and is fully clear from 85 percent of the height,
    // so the vertical lines thin out downwards and the lowest horizontal ones vanish.
    painter.setPen(QPen(QBrush(fade), 1));
    // The half-pixel shift puts the lines, 1 wide, on pixel centres. A width of 100 gets lines at
    // 0, 44 and 88.
    for (int x = 0; x <= width(); x += kGridStep)
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, height()));
    for (int y = 0; y <= height(); y += kGridStep)
        painter.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));
}

} // namespace wordlark

#include "moc_splash_page.cpp"
