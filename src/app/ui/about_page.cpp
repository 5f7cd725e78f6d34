/*
 * Builds the about page as one scrolling column and fills two parts of it later: the support
 * buttons, which follow the tip jar's state, and the supporter list, which comes from a download.
 * The store option decides the shape at construction: the play store gets a tip jar with tip
 * buttons, other stores get Patreon and Ko-fi links. The constructor has to build the support box
 * and the supporter widgets before it calls showSupportButtons() and loadSupporters(), which write
 * into them. Labels gathered in two lists are recoloured by restyle() when the theme changes.
 */
#include "app/ui/about_page.h"

#include "app/tip_jar.h"
#include "app/ui/busy_indicator.h"
#include "app/ui/centred_column.h"
#include "app/ui/flow_layout.h"
#include "app/ui/icons.h"
#include "app/ui/licenses_page.h"
#include "app/ui/open_link.h"
#include "app/ui/page_bar.h"
#include "app/ui/page_keys.h"
#include "app/ui/plain_label.h"
#include "app/ui/supporter_chip.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_logo.h"
#include "base/service_addresses.h"
#include "game/ui/theme_watch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace wordlark {

namespace {

// fromRgba() reads the top byte as opacity, so each value needs its leading FF; with 00 there the
// colour would be invisible.
constexpr QRgb kSupportGradient[] = {0xFF6D28D9, 0xFF4F46E5, 0xFF0284C7};
// The style sheet in whiteButton() repeats this colour as #4F46E5 and as rgba(79,70,229), so a new
// brand colour has to be changed there too.
constexpr QRgb kBrand = 0xFF4F46E5;
constexpr QRgb kReviewStar = 0xFFF59E0B;
constexpr char16_t kLocalCafe = 0xe541;

// The rounded box in the support gradient that invites support.
class SupportBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Built from the current width on each paint, so the middle colour stays at the centre
        // when the box is resized.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor::fromRgba(kSupportGradient[0]));
        gradient.setColorAt(0.5, QColor::fromRgba(kSupportGradient[1]));
        gradient.setColorAt(1, QColor::fromRgba(kSupportGradient[2]));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(shape, gradient);
    }
};

// The application icon with rounded corners.
class RoundedIcon : public QWidget {
public:
    explicit RoundedIcon(int side, QWidget *parent) : QWidget(parent) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        // A clip affects only what is drawn after it, so it has to be set before the icon is
        // painted.
        painter.setClipPath(clip);
        applicationIcon().paint(&painter, rect());
    }
};

QFont headingFont() {
    QFont font = uiFont(12, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

// The colours are fixed instead of coming from the theme, because the button sits on the gradient,
// which is the same in light and dark mode.
QPushButton *whiteButton(const QString &text, char16_t glyph, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setIcon(Icons::icon(glyph, QColor::fromRgba(kBrand)));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(uiFont(14, QFont::Bold));
    // Twice the 20px border radius below, which gives the button fully round ends; change the two
    // together.
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: white; color: #4F46E5; border: none; border-radius: 20px; "
        "padding: 0px 18px; }"
        "QPushButton:hover { background-color: #EEF0FF; }"
        "QPushButton:focus { border: 2px solid #C7D2FE; }"
        "QPushButton:disabled { background-color: rgba(255,255,255,150); color: rgba(79,70,229,140); }"));
    return button;
}

QString siteLabel() {
    const QUrl site(services::siteUrl());
    // An address without a scheme parses as a path with an empty host; the whole text is then
    // shown instead of a blank button.
    return site.host().isEmpty() ? services::siteUrl() : site.host();
}

} // namespace

AboutPage::AboutPage(QWidget *parent) : AboutPage(Options{}, parent) {}

AboutPage::AboutPage(Options options, QWidget *parent) : Page(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("aboutPage"));
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Only the play store gets a tip jar, and the rest of the page tests this pointer to choose
    // its wording and buttons. With a null purchase service the jar still exists but has no
    // products, so the page says that tips aren't available.
    if (m_options.store == Store::play) {
        m_tipJar = new TipJar(m_options.purchases, this);
        connect(m_tipJar, &TipJar::changed, this, &AboutPage::showSupportButtons);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageBar(QStringLiteral("About WORDLARK"), this));

    const CentredColumn body = makeCentredColumn(this, kMaxWidth, QMargins(20, 24, 20, 32), 0);
    outer->addWidget(body.scroll, 1);
    QWidget *column = body.column;
    QVBoxLayout *layout = body.layout;

    layout->addWidget(buildHeader());
    layout->addSpacing(24);

    auto *madeBy = wrappedLabel(QStringLiteral("Made with love by"), headingFont(), column);
    m_headings.append(madeBy);
    layout->addWidget(madeBy);
    layout->addSpacing(4);
    m_maker = wrappedLabel(services::makerName(), uiFont(18, QFont::Bold), column);
    layout->addWidget(m_maker);
    layout->addSpacing(20);

    layout->addWidget(buildSupportBox());
    layout->addSpacing(24);

    m_supportersHeading =
        wrappedLabel(m_tipJar ? QStringLiteral("Supporters") : QStringLiteral("Patreon supporters"),
                     headingFont(), column);
    m_headings.append(m_supportersHeading);
    layout->addWidget(m_supportersHeading);
    layout->addSpacing(10);
    m_supportersProgress = new QProgressBar(column);
    // A range of 0 to 0 makes the bar indeterminate, as the page has no measure of the download's
    // progress.
    m_supportersProgress->setRange(0, 0);
    m_supportersProgress->setTextVisible(false);
    m_supportersProgress->setFixedHeight(4);
    layout->addWidget(m_supportersProgress);
    m_supportersBox = new QWidget(column);
    m_supportersLayout = new QVBoxLayout(m_supportersBox);
    m_supportersLayout->setContentsMargins(0, 0, 0, 0);
    m_supportersLayout->setSpacing(0);
    // Stays hidden until showSupporters() has filled it and hidden the progress bar.
    m_supportersBox->hide();
    layout->addWidget(m_supportersBox);

    // A store without a listing gets no button and no extra gap, and reviewButton() stays null.
    if (const auto listing = reviewListing(m_options.store)) {
        layout->addSpacing(24);
        m_review = new QPushButton(listing->label, column);
        m_review->setObjectName(QStringLiteral("reviewButton"));
        style::setVariant(m_review, "outlined");
        m_review->setIcon(Icons::icon(icons::kStar, QColor::fromRgba(kReviewStar)));
        m_review->setCursor(Qt::PointingHandCursor);
        m_review->setMinimumHeight(40);
        // The listing is copied into the handler, since the optional is gone once this block ends.
        connect(m_review, &QPushButton::clicked, this, [this, listing = *listing] { rate(listing); });
        layout->addWidget(m_review, 0, Qt::AlignLeft);
    }

    layout->addSpacing(24);
    layout->addWidget(buildLinks());
    layout->addStretch(1);

    // Colours the labels gathered so far. A label added later needs another call, as in
    // showSupporters().
    restyle();
    onThemeChange(this, [this] { restyle(); });
    // Needed even with the signal connected: given a null service, the jar finishes loading inside
    // its own constructor, before the connection exists, and its signal reaches nobody.
    showSupportButtons();
    loadSupporters();
}

AboutPage::~AboutPage() {
    // The jar is deleted later, with the page's other children, when this class's own members are
    // already gone. Disposing of it first means no change can reach showSupportButtons() in
    // between.
    if (m_tipJar)
        m_tipJar->dispose();
}

QWidget *AboutPage::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new RoundedIcon(64, header), 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // This stretch and the one below the tagline keep the two lines vertically centred beside the
    // icon.
    names->addStretch(1);
    names->addWidget(wrappedLabel(QStringLiteral("WORDLARK"), uiFont(26, QFont::Black), header));
    auto *tagline = wrappedLabel(QStringLiteral("Solve crosswords together."), uiFont(15), header);
    m_mutedLabels.append(tagline);
    names->addWidget(tagline);
    names->addStretch(1);
    row->addLayout(names, 1);
    return header;
}

QWidget *AboutPage::buildSupportBox() {
    auto *box = new SupportBox(this);
    box->setObjectName(QStringLiteral("supportBox"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(0);
    // These labels stay out of the lists that restyle() recolours: their background is the
    // gradient, so they are white in both themes.
    auto white = [](QLabel *label, int alpha = 255) {
        label->setStyleSheet(
            QStringLiteral("color: rgba(255,255,255,%1); background: transparent;").arg(alpha));
        return label;
    };
    layout->addWidget(
        white(wrappedLabel(QStringLiteral("Support Free Games!"), uiFont(20, QFont::Black), box)));
    layout->addSpacing(8);
    const QString pitch =
        m_tipJar
            ? QStringLiteral("WORDLARK is free, with no ads and no tracking. A tip helps keep it that way.")
            : QStringLiteral("WORDLARK is free, with no ads and no tracking. Patreon supporters keep it "
                             "that way, and a one-time tip on Ko-fi is always welcome.");
    layout->addWidget(white(wrappedLabel(pitch, uiFont(15), box)));
    layout->addSpacing(16);

    m_supportButtonBox = new QWidget(box);
    m_supportButtonBox->setObjectName(QStringLiteral("supportButtons"));
    // Becomes the layout of the box it is given; supportButtons() and showSupportButtons() fetch
    // it back through layout().
    new FlowLayout(10, 10, m_supportButtonBox);
    layout->addWidget(m_supportButtonBox);
    m_tipMessage = white(wrappedLabel(QString(), uiFont(14, QFont::DemiBold), box));
    m_tipMessage->setObjectName(QStringLiteral("tipMessage"));
    m_tipMessage->hide();
    layout->addSpacing(10);
    layout->addWidget(m_tipMessage);
    return box;
}

QWidget *AboutPage::buildLinks() {
    auto *links = new QWidget(this);
    links->setObjectName(QStringLiteral("links"));
    auto *flow = new FlowLayout(4, 4, links);
    // Captures locals by reference, which works because it is called only within this function.
    // The click handlers outlive the function, so they hold their address by copy.
    auto add = [&](const QString &label, std::function<void()> action) {
        auto *button = new QPushButton(label, links);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(36);
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 12px; }"));
        connect(button, &QPushButton::clicked, this, std::move(action));
        flow->addWidget(button);
    };
    auto web = [this](QString address) { return [this, address] { openLink(this, address); }; };
    add(siteLabel(), web(services::siteUrl()));
    add(QStringLiteral("Privacy"), web(services::privacyUrl()));
    add(QStringLiteral("Community rules"), web(services::rulesUrl()));
    add(QStringLiteral("Report a problem"), web(services::problemReportUrl()));
    add(QStringLiteral("Licenses"), [this] { openLicenses(); });
    return links;
}

void AboutPage::openLicenses() {
    // Without a navigator around the page nothing happens, and no licenses page is created.
    if (Navigator *navigator = navigatorOf(this))
        navigator->push(BackKeys::wrap(new LicensesPage));
}

// Reads the buttons from the layout, so the answer matches the latest rebuild. The loading
// indicator and the "not available" text fail the cast, which makes the list empty in those two
// states.
QList<QPushButton *> AboutPage::supportButtons() const {
    QList<QPushButton *> buttons;
    QLayout *flow = m_supportButtonBox->layout();
    for (int i = 0; i < flow->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(flow->itemAt(i)->widget()))
            buttons.append(button);
    return buttons;
}

// Rebuilds the box's content from the jar's state instead of updating it. This can run inside a
// button's own click: tip() sets busy and emits changed() before the click handler returns.
void AboutPage::showSupportButtons() {
    QLayout *flow = m_supportButtonBox->layout();
    // Later: the button pressed may be among them.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once, because the deletion waits for the event loop and the old widgets
            // would otherwise show beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the item, and deleting it leaves its widget alive, which is why the
        // widget is dealt with first.
        delete item;
    }
    // The old indicator is now queued for deletion, so tipLoadingIndicator() must not return it
    // any more.
    m_tipLoading = nullptr;
    if (!m_tipJar) {
        auto *patreon =
            whiteButton(QStringLiteral("Support on Patreon"), icons::kFavorite, m_supportButtonBox);
        connect(patreon, &QPushButton::clicked, this, [this] { openLink(this, services::patreonUrl()); });
        auto *kofi = whiteButton(QStringLiteral("Leave a tip on Ko-fi"), kLocalCafe, m_supportButtonBox);
        connect(kofi, &QPushButton::clicked, this, [this] { openLink(this, services::kofiUrl()); });
        flow->addWidget(patreon);
        flow->addWidget(kofi);
        return;
    }
    // Tested before the product list, which is also empty while loading; the other order would
    // claim that there are no tips before the store has answered.
    if (m_tipJar->loading()) {
        auto *indicator = new BusyIndicator(28, m_supportButtonBox);
        indicator->setColor(Qt::white);
        m_tipLoading = indicator;
        flow->addWidget(indicator);
    } else if (m_tipJar->products().isEmpty()) {
        auto *none =
            wrappedLabel(QStringLiteral("Tips aren't available right now."), uiFont(15), m_supportButtonBox);
        none->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180); background: transparent;"));
        none->setObjectName(QStringLiteral("noTips"));
        flow->addWidget(none);
    } else {
        for (const StoreProduct &product : m_tipJar->products()) {
            auto *button =
                whiteButton(QStringLiteral("Tip ") + product.price, icons::kFavorite, m_supportButtonBox);
            // While one tip is in flight all the buttons are disabled, so a second purchase can't
            // be started from here.
            button->setEnabled(!m_tipJar->busy());
            // The product is copied, because the loop's reference into the jar's list may no
            // longer hold at the time of a click.
            connect(button, &QPushButton::clicked, this, [this, product] {
                if (m_tipJar)
                    m_tipJar->tip(product);
            });
            flow->addWidget(button);
        }
    }
    // Applies to all three tip states. A jar without a message hides the label, which also removes
    // the text of an earlier attempt.
    const auto &message = m_tipJar->message();
    m_tipMessage->setText(message.value_or(QString()));
    m_tipMessage->setVisible(message.has_value());
}

// The page can be closed during the download; the guarded pointer is then null and the result is
// dropped. A failed download arrives as an empty list and ends in the same text as having no
// supporters.
QCoro::Task<> AboutPage::loadSupporters() {
    const QPointer<AboutPage> self(this);
    const QList<SupporterTier> tiers = co_await fetchSupporters(m_options.supportersUrl);
    if (!self)
        co_return;
    showSupporters(tiers);
}

// Runs once, from loadSupporters(). It adds to the layout and removes nothing from it, so a second
// call would put its tiers below the earlier ones.
void AboutPage::showSupporters(const QList<SupporterTier> &tiers) {
    m_loadingSupporters = false;
    m_supportersProgress->hide();
    m_shown.clear();
    for (const SupporterTier &tier : tiers) {
        if (tier.supporters.isEmpty())
            continue;
        // Judged by what has been shown, not by position in the list. With tiers of 0, 3 and 1
        // names, the first is skipped, the second gets the 17-point heading and the large chips,
        // and the third follows after a gap of 16 with a 15-point heading.
        const bool first = m_shown.isEmpty();
        if (!first)
            m_supportersLayout->addSpacing(16);
        auto *name = wrappedLabel(tier.name, uiFont(first ? 17 : 15, QFont::Bold), m_supportersBox);
        m_supportersLayout->addWidget(name);
        m_supportersLayout->addSpacing(8);
        auto *chips = new QWidget(m_supportersBox);
        auto *flow = new FlowLayout(8, 8, chips);
        for (const QString &supporter : tier.supporters)
            flow->addWidget(new SupporterChip(
                supporter, first ? SupporterChip::Size::first : SupporterChip::Size::other, chips));
        m_supportersLayout->addWidget(chips);
        m_shown.append(tier);
    }
    // Covers both an empty list and one whose tiers all lack names.
    if (m_shown.isEmpty()) {
        m_noSupporters =
            wrappedLabel(QStringLiteral("No supporters yet. Yours could be the first name here!"), uiFont(15),
                         m_supportersBox);
        m_noSupporters->setObjectName(QStringLiteral("noSupporters"));
        m_mutedLabels.append(m_noSupporters);
        m_supportersLayout->addWidget(m_noSupporters);
        // The label joined the muted list after the constructor's call, so it has no colour until
        // this one.
        restyle();
    }
    m_supportersBox->show();
    emit supportersLoaded();
}

QCoro::Task<> AboutPage::rate(StoreListing listing) {
    const QPointer<AboutPage> self(this);
    // The web page is the fallback: it opens only if the store application didn't take the link
    // and this page, which openLink() is given, still exists.
    if (openInStoreApp(listing.appLink) || !self)
        co_return;
    co_await openLink(self.data(), listing.webLink.toString());
}

void AboutPage::restyle() {
    const Theme &theme = currentTheme();
    // as_const keeps the loop from detaching the list, which could copy it just to read it.
    for (QLabel *heading : std::as_const(m_headings))
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.primary.name()));
    for (QLabel *muted : std::as_const(m_mutedLabels))
        muted->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
}

} // namespace wordlark

#include "moc_about_page.cpp"
