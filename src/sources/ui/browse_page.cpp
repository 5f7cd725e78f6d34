/*
 * Loads one feed, lists its items as cards and downloads single puzzles on request. The page
 * stacks three views (spinner, error, list), and load() ends in either the error or the list. An
 * item and its card share one index in m_items and m_cards; get(), filter() and refreshItems() all
 * depend on that. A card only emits a signal and shows what showState() tells it, while the page
 * holds the download and library state. Both coroutines can outlast the page, so they copy what
 * they need before suspending and test a QPointer before touching members again.
 */
#include "sources/ui/browse_page.h"

#include "app/ui/busy_indicator.h"
#include "app/ui/centred_column.h"
#include "app/ui/icons.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/page_bar.h"
#include "app/ui/theme.h"
#include "game/ui/theme_watch.h"
#include "library/date_texts.h"
#include "library/ui/home_look.h"
#include "sources/source_fetcher.h"
#include "sources/source_texts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace wordlark {

namespace {

using home_look::kCheckCircle;
using home_look::kDownload;
using home_look::kSearch;

// HexArgb keeps the alpha channel, so opaque red gives "color: #ffff0000;"; the default name()
// would drop any transparency.
QString colorRule(const QColor &color) {
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

} // namespace

// The spinner, the library mark and the button share the right end of the row, and nothing here
// chooses between them. The owner has to call showState() before the card is seen, as BrowsePage
// does through refreshItems().
FeedItemCard::FeedItemCard(const FeedItem &item, QWidget *parent)
    : QFrame(parent), m_title(new QLabel(feedItemTitle(item), this)), m_date(new QLabel(this)),
      m_get(new QPushButton(QStringLiteral("Get"), this)), m_inLibrary(new QWidget(this)),
      m_inLibraryIcon(new QLabel(m_inLibrary)),
      m_inLibraryText(new QLabel(QStringLiteral("In library"), m_inLibrary)),
      m_busy(new BusyIndicator(22, this)) {
    style::markCard(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 14, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The title comes from the feed. Without this QLabel would guess the format and could render a
    // title that contains HTML-like tags as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(uiFont(15, QFont::Bold));
    m_date->setFont(uiFont(13));
    if (item.date)
        m_date->setText(shortDate(item.date->date()));
    // Layouts skip hidden widgets, so an item without a date leaves no blank line under its title.
    m_date->setVisible(item.date.has_value());
    texts->addWidget(m_title);
    texts->addWidget(m_date);
    row->addLayout(texts, 1);

    auto *mark = new QHBoxLayout(m_inLibrary);
    mark->setContentsMargins(0, 0, 6, 0);
    mark->setSpacing(4);
    m_inLibraryText->setFont(uiFont(14, QFont::DemiBold));
    mark->addWidget(m_inLibraryIcon);
    mark->addWidget(m_inLibraryText);
    m_get->setCursor(Qt::PointingHandCursor);
    m_get->setAutoDefault(false);
    m_get->setIconSize(QSize(18, 18));
    // Every card's button reads "Get", so the title is added to let a screen reader tell them
    // apart.
    m_get->setAccessibleName(QStringLiteral("Get ") + feedItemTitle(item));
    style::setVariant(m_get, "tonal");
    row->addWidget(m_busy);
    row->addWidget(m_inLibrary);
    row->addWidget(m_get);
    connect(m_get, &QPushButton::clicked, this, &FeedItemCard::get);
    recolor();
    onThemeChange(this, [this] { recolor(); });
}

// Leaves exactly one of the three pieces visible, with a download taking precedence: (true, true)
// shows only the spinner, (false, true) the library mark and (false, false) the button.
void FeedItemCard::showState(bool downloading, bool inLibrary) {
    m_busy->setVisible(downloading);
    m_inLibrary->setVisible(!downloading && inLibrary);
    m_get->setVisible(!downloading && !inLibrary);
}

// Style sheets and rendered icons have their colours baked in, so they are built anew from the
// current theme each time.
void FeedItemCard::recolor() {
    const Theme &theme = currentTheme();
    m_title->setStyleSheet(colorRule(theme.palette.strongText));
    m_date->setStyleSheet(colorRule(theme.scheme.onSurfaceVariant));
    m_inLibraryText->setStyleSheet(colorRule(theme.palette.done));
    m_inLibraryIcon->setPixmap(Icons::icon(kCheckCircle, theme.palette.done).pixmap(20, 20));
    m_get->setIcon(Icons::icon(kDownload, theme.scheme.onSecondaryContainer));
}

// m_context is declared before m_bar, so the bar can read the name from the member after the
// parameter was moved away. load() comes last because a QCoro::Task starts running at once, up to
// its first suspension, and it uses the widgets built above.
BrowsePage::BrowsePage(Context context, QWidget *parent)
    : Page(parent), m_context(std::move(context)), m_bar(new PageBar(m_context.source.name, this)),
      m_body(new QStackedWidget(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_body, 1);

    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    m_loadingIndicator = new BusyIndicator(40, loading);
    m_loadingIndicator->setAccessibleName(QStringLiteral("Loading the feed"));
    loadingLayout->addWidget(m_loadingIndicator, 0, Qt::AlignCenter);
    // The first widget added to a QStackedWidget becomes the current one, so the spinner shows
    // without further calls. The order of adding fixes the indexes: 0 loading, 1 error, 2 list,
    // and showItems() picks the list by its number.
    m_body->addWidget(loading);

    m_errorLabel = new QLabel(m_body);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(uiFont(16, QFont::DemiBold));
    m_errorLabel->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_errorLabel);

    const CentredColumn body = makeCentredColumn(m_body, kMaxWidth, QMargins(16, 16, 16, 32), 10);
    m_listView = body.column;
    QVBoxLayout *column = body.layout;
    m_search = new QLineEdit(m_listView);
    m_search->setFont(uiFont(15));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(40);
    m_search->setAccessibleName(QStringLiteral("Search"));
    column->addWidget(m_search);
    m_list = new QVBoxLayout;
    m_list->setSpacing(10);
    column->addLayout(m_list);
    m_body->addWidget(body.scroll);
    connect(m_search, &QLineEdit::textChanged, this, &BrowsePage::filter);

    QAction *searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    const auto recolor = [this, searchIcon] {
        const Theme &theme = currentTheme();
        m_errorLabel->setStyleSheet(colorRule(theme.scheme.error));
        searchIcon->setIcon(Icons::icon(kSearch, theme.scheme.onSurfaceVariant));
    };
    recolor();
    onThemeChange(this, recolor);
    load();
}

BrowsePage::~BrowsePage() = default;

// Runs once, from the constructor. The shared_ptr copy keeps the sources state alive even if the
// page is deleted during the fetch.
QCoro::Task<> BrowsePage::load() {
    QPointer<BrowsePage> self(this);
    const std::shared_ptr<SourcesState> state = m_context.state;
    const PuzzleSource source = m_context.source;
    const QString library = m_context.libraryPath;
    std::optional<Feed> feed;
    QSet<QString> inLibrary;
    try {
        QCoro::Task<Feed> fetch = browseFeed(source);
        feed = co_await fetch;
        inLibrary = linksInLibrary(library, state->of(source.id));
    } catch (const std::exception &) {
        // Also reached when the feed arrived but looking up the library links threw; the feed is
        // then dropped and the error view is shown.
        feed.reset();
    }
    if (!self)
        co_return;
    m_loading = false;
    if (!feed) {
        m_error = QStringLiteral("Couldn't reach ") + source.name + QStringLiteral(" just now.");
        m_errorLabel->setText(m_error);
        m_body->setCurrentWidget(m_errorLabel);
        co_return;
    }
    m_items = feed->items;
    m_inLibrary = inLibrary;
    showItems();
}

// Appends cards without clearing old ones, so it relies on being called once, after m_items and
// m_inLibrary are filled.
void BrowsePage::showItems() {
    m_search->setPlaceholderText(QStringLiteral("Search ") + QString::number(m_items.size()) +
                                 QStringLiteral(" puzzles"));
    for (int index = 0; index < m_items.size(); ++index) {
        auto *card = new FeedItemCard(m_items.at(index), m_listView);
        connect(card, &FeedItemCard::get, this, [this, index] { get(index); });
        m_list->addWidget(card);
        m_cards.append(card);
    }
    // Both calls come before the view is switched, so the cards are never shown undecided. The
    // filter uses the field's present text, not an assumed empty one.
    refreshItems();
    filter(m_search->text());
    m_body->setCurrentWidget(m_body->widget(2));
}

void BrowsePage::refreshItems() {
    for (int index = 0; index < m_cards.size(); ++index)
        m_cards.at(index)->showState(m_downloading.contains(index),
                                     feedItemInLibrary(m_items.at(index), m_inLibrary));
}

// Cards are hidden rather than removed, which keeps their indexes matched to m_items.
void BrowsePage::filter(const QString &search) {
    for (int index = 0; index < m_cards.size(); ++index)
        m_cards.at(index)->setVisible(feedItemMatches(m_items.at(index), search));
}

// An index out of range or already downloading is ignored: with 3 items only 0 to 2 pass.
// Different items may download at the same time, since m_downloading is a set.
QCoro::Task<> BrowsePage::get(int index) {
    if (index < 0 || index >= m_items.size() || m_downloading.contains(index))
        co_return;
    QPointer<BrowsePage> self(this);
    const std::shared_ptr<SourcesState> state = m_context.state;
    const PuzzleSource source = m_context.source;
    const QString library = m_context.libraryPath;
    FetchEnvironment environment;
    environment.clock = m_context.clock;
    // Marked before the first suspension, so a second click on the same item meets the guard
    // above.
    m_downloading.insert(index);
    refreshItems();
    QString message;
    try {
        QCoro::Task<ImportResult> download =
            downloadFeedItem(library, source, state.get(), m_items.at(index), environment);
        const ImportResult result = co_await download;
        // An import can finish without an exception and still have skipped the puzzle; that counts
        // as a failure, and `added` is not called.
        if (!result.skipped.isEmpty())
            message = QStringLiteral("That puzzle couldn't be read.");
    } catch (const std::exception &) {
        message = QStringLiteral("That puzzle couldn't be downloaded just now.");
    }
    if (!self)
        co_return;
    // The links are read again instead of adding this one by hand, so the marks follow what the
    // library holds, after a failed download too.
    m_inLibrary = linksInLibrary(library, state->of(source.id));
    m_downloading.remove(index);
    refreshItems();
    if (message.isEmpty()) {
        if (m_context.added)
            m_context.added();
    } else {
        showNotice(this, message);
    }
}

} // namespace wordlark

#include "moc_browse_page.cpp"
