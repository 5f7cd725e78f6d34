/*
 * Runs the home screen: it scans the library folder, shows the puzzles in a wide or a compact
 * layout, and starts playing, printing, joining, importing and source checks. Both layouts exist
 * side by side over one HomeState and one list model; user actions change the state, its changed
 * signal leads to refresh(), and refresh() updates both. The work that waits is written as
 * coroutines or modal dialogs, during which the page can be destroyed, so a QPointer to the page
 * is tested after such waits. Scans carry a generation number, so that the latest one decides what
 * is shown.
 */
#include "library/ui/home_page.h"

#include "app/app_paths.h"
#include "app/ui/dialog_frame.h"
#include "app/ui/motion.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/page_keys.h"
#include "app/ui/plain_label.h"
#include "app/ui/support_button.h"
#include "app/ui/theme.h"
#include "app/ui/wordlark_logo.h"
#include "base/errors.h"
#include "base/on_worker.h"
#include "game/ui/rate_dialog.h"
#include "game/ui/solver_page.h"
#include "game/ui/theme_watch.h"
#include "library/date_texts.h"
#include "library/library_scan.h"
#include "library/safe_file_stem.h"
#include "library/ui/date_range_dialog.h"
#include "library/ui/home_look.h"
#include "library/ui/home_widgets.h"
#include "library/ui/import_run.h"
#include "library/ui/library_dialog.h"
#include "library/ui/library_list.h"
#include "library/ui/suggestion_card.h"
#include "net/pending_join.h"
#include "net/ui/join_dialog.h"
#include "render/puz_renderer.h"
#include "sources/source_checks.h"
#include "sources/ui/sources_page.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wordlark {

namespace {

QLabel *noMatch(QWidget *parent) {
    auto *label = new PlainLabel(QStringLiteral("No puzzles match these filters."), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(uiFont(15));
    // In the compact column the label takes the list's place, so a minimum height keeps the area
    // from shrinking to one line of text.
    label->setMinimumHeight(120);
    return label;
}

} // namespace

HomePage::HomePage(Settings &settings, QWidget *parent) : HomePage(settings, Options(), parent) {}

HomePage::HomePage(Settings &settings, Options options, QWidget *parent)
    : Page(parent), m_settings(settings), m_options(std::move(options)),
      m_state(std::make_unique<HomeState>(settings, m_options.progressFolder, *m_options.clock)),
      m_sources(std::make_shared<SourcesState>(SourcesState::load())) {
    FetchEnvironment fetching;
    fetching.clock = m_options.clock;
    fetching.catalog = m_options.catalog;
    m_checks = new SourceChecks(m_sources, fetching, this);
    setAcceptDrops(true);
    // The widgets must exist before the signals below are connected, since refresh() uses both
    // headers, cards, filter bars and lists without null checks.
    build();
    connect(m_state.get(), &HomeState::changed, this, &HomePage::refresh);
    connect(m_state.get(), &HomeState::saveFailed, this, [this](const QString &message) {
        notice(QStringLiteral("Could not save the settings: ") + message);
    });
    m_keys = new PageKeys(this, [this](QKeyEvent *event) { return _onKey(event); });
    connect(&pendingJoin(), &PendingJoin::changed, this, &HomePage::joinInvited);
    home_look::followTheme(this, [this] { refresh(); });
    refresh();
}

HomePage::~HomePage() = default;

// Building.

void HomePage::build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_headers = new QStackedWidget(this);
    m_wideHeader = new HomeHeader(false, m_headers);
    m_compactHeader = new HomeHeader(true, m_headers);
    m_headers->addWidget(m_wideHeader);
    m_headers->addWidget(m_compactHeader);
    m_headers->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Both headers get the same connections, so it does not matter which one is showing. The
    // lambdas leave out the optional arguments of join() and rescan() and drop the tasks they
    // return.
    for (HomeHeader *header : {m_wideHeader, m_compactHeader}) {
        connect(header, &HomeHeader::joinGame, this, [this] { join(); });
        connect(header, &HomeHeader::addPuzzles, this, &HomePage::pickFiles);
        connect(header, &HomeHeader::changeLibrary, this, &HomePage::changeLibrary);
        connect(header, &HomeHeader::rescan, this, [this] { rescan(); });
        connect(header, &HomeHeader::openSources, this, &HomePage::openSources);
        connect(header, &HomeHeader::about, this, &HomePage::about);
    }
    layout->addWidget(m_headers);

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_scanningView = new QWidget(m_body);
    auto *scanning = new QVBoxLayout(m_scanningView);
    auto *busy = new QProgressBar(m_scanningView);
    // An empty range from 0 to 0 makes the bar show a moving busy sign instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(220, 6);
    busy->setAccessibleName(QStringLiteral("Scanning the library"));
    scanning->addWidget(busy, 0, Qt::AlignCenter);
    m_body->addWidget(m_scanningView);

    m_emptyView = new QWidget(m_body);
    auto *empty = new QVBoxLayout(m_emptyView);
    empty->setSpacing(14);
    empty->addStretch();
    empty->addWidget(new WordlarkLogo(84, m_emptyView), 0, Qt::AlignHCenter);
    auto *emptyTitle = new PlainLabel(QStringLiteral("Your library is empty"), m_emptyView);
    emptyTitle->setFont(uiFont(22, QFont::Bold));
    emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyText = new PlainLabel(m_emptyView);
    m_emptyText->setFont(uiFont(15));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyButton = new QPushButton(m_emptyView);
    style::setVariant(m_emptyButton, "filled");
    m_emptyButton->setCursor(Qt::PointingHandCursor);
    // What the button does is decided at the click, by the same hasLibrary() test that chooses its
    // text in refresh(), so the two agree without reconnecting.
    connect(m_emptyButton, &QPushButton::clicked, this, [this] {
        if (hasLibrary())
            pickFiles();
        else
            changeLibrary();
    });
    empty->addWidget(emptyTitle);
    empty->addWidget(m_emptyText);
    empty->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    empty->addStretch();
    m_body->addWidget(m_emptyView);

    // One model serves both list views, so it has to exist before the two build functions run.
    m_model = new LibraryListModel(*m_state, this);
    m_wide = buildWide();
    m_compactView = buildCompact();
    m_body->addWidget(m_wide);
    m_body->addWidget(m_compactView);

    // Floats over the body; the drop overlay still lies over everything.
    m_support = new SupportButton([this] { about(); }, this);
    m_drop = new DropOverlay(this);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(motionMs(kScrollTopMs));
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation moves the scroll bar of the compact view only; scrollToTop() sets its start
    // and end values anew for each run.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_compactScroll->verticalScrollBar()->setValue(value.toInt()); });
}

// In this layout the card and filters stay in place while the list takes the remaining height. The
// "no match" label shares a stack with the list, so swapping them does not move the rest.
QWidget *HomePage::buildWide() {
    auto *wide = new QWidget(m_body);
    auto *layout = new QVBoxLayout(wide);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(12);
    // The card gets its puzzles through puzFor(), so it shares the parsed files, and the
    // remembered failures, with playing and printing.
    const auto puzzleOf = [this](const Entry &entry) { return puzFor(entry); };
    m_wideCard = new SuggestionCard(*m_state, puzzleOf, false, wide);
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(24, 0, 24, 0);
    cardRow->addWidget(m_wideCard);
    layout->addLayout(cardRow);
    m_wideFilters = new FilterBar(false, wide);
    layout->addWidget(m_wideFilters);

    auto *listBox = new QWidget(wide);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(24, 0, 24, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(new ListHeader(listBox));
    m_wideListStack = new QStackedWidget(listBox);
    m_wideList = new LibraryListView(m_model, false, m_wideListStack);
    m_wideNoMatch = noMatch(m_wideListStack);
    m_wideListStack->addWidget(m_wideList);
    m_wideListStack->addWidget(m_wideNoMatch);
    listLayout->addWidget(m_wideListStack, 1);
    layout->addWidget(listBox, 1);

    connectCard(m_wideCard);
    connectFilters(m_wideFilters);
    connectList(m_wideList);
    return wide;
}

// Here the card, filters and list lie in one column inside a scroll area and scroll away together.
// There is no stack around the list: refresh() shows either the list or the label and hides the
// other.
QWidget *HomePage::buildCompact() {
    m_compactScroll = new QScrollArea(m_body);
    m_compactScroll->setWidgetResizable(true);
    m_compactScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_compactScroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(m_compactScroll);
    column->setAutoFillBackground(false);
    m_compactScroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(10);
    m_compactCard = new SuggestionCard(
        *m_state, [this](const Entry &entry) { return puzFor(entry); }, true, column);
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(12, 0, 12, 0);
    cardRow->addWidget(m_compactCard);
    layout->addLayout(cardRow);
    m_compactFilters = new FilterBar(true, column);
    layout->addWidget(m_compactFilters);
    m_compactList = new LibraryListView(m_model, true, column);
    m_compactNoMatch = noMatch(column);
    layout->addWidget(m_compactList);
    layout->addWidget(m_compactNoMatch);
    // Room below the last row.
    layout->addSpacing(88);
    layout->addStretch();
    m_compactScroll->setWidget(column);

    connectCard(m_compactCard);
    connectFilters(m_compactFilters);
    connectList(m_compactList);
    return m_compactScroll;
}

// The card's signals do not name an entry, so each handler looks up the current one when the
// signal arrives. It can be null, for example after a deletion, and the signal then does nothing.
void HomePage::connectCard(SuggestionCard *card) {
    connect(card, &SuggestionCard::playRequested, this, [this] { play(); });
    connect(card, &SuggestionCard::printRequested, this, [this] { print(); });
    connect(card, &SuggestionCard::markDoneRequested, this, &HomePage::markDone);
    connect(card, &SuggestionCard::randomizeRequested, this, [this] { randomize(); });
    connect(card, &SuggestionCard::restartRequested, this, [this] {
        if (const Entry *entry = m_state->current())
            restart(*entry);
    });
    connect(card, &SuggestionCard::starsChosen, this, [this](int stars) {
        if (const Entry *entry = m_state->current())
            m_state->setStars(*entry, stars);
    });
    connect(card, &SuggestionCard::doneToggled, this, [this](bool done) {
        if (const Entry *entry = m_state->current())
            m_state->setDone(*entry, done);
    });
}

void HomePage::connectFilters(FilterBar *filters) {
    // The filter signals go straight into the state. The page takes part only where a dialog is
    // needed or where a cleared range has to be turned into an empty value.
    connect(filters, &FilterBar::searchChanged, m_state.get(), &HomeState::setSearch);
    connect(filters, &FilterBar::pickRange, this, &HomePage::pickRange);
    connect(filters, &FilterBar::clearRange, this, [this] { m_state->setDateRange(std::nullopt); });
    connect(filters, &FilterBar::ratingChosen, m_state.get(), &HomeState::setRatingFilter);
    connect(filters, &FilterBar::hideCompletedToggled, m_state.get(), &HomeState::setHideCompleted);
}

void HomePage::connectList(LibraryListView *list) {
    // The return type is a plain value, so this hands out a copy of the entry that stays valid
    // while the state changes. The index counts in the full entries() list, not in the filtered
    // one.
    const auto entryAt = [this](int index) { return m_state->entries()[index]; };
    connect(list, &LibraryListView::doneToggled, this,
            [this, entryAt](int index, bool done) { m_state->setDone(entryAt(index), done); });
    connect(list, &LibraryListView::starsChosen, this,
            [this, entryAt](int index, int stars) { m_state->setStars(entryAt(index), stars); });
    connect(list, &LibraryListView::tapped, this, [this, entryAt, list](int index) {
        m_state->setSuggestion(entryAt(index));
        // In the compact layout the card may be scrolled out of sight above the row, so the page
        // scrolls up to show the new suggestion.
        if (list->isCompact())
            scrollToTop();
    });
    connect(list, &LibraryListView::doubleTapped, this, [this](int index) { play(index); });
    connect(list, &LibraryListView::menuRequested, this,
            [this](int index, const QPoint &globalPos) { openRowMenu(index, globalPos); });
}

// Showing the state.

HomeHeader *HomePage::header() const {
    return m_compact ? m_compactHeader : m_wideHeader;
}
FilterBar *HomePage::filters() const {
    return m_compact ? m_compactFilters : m_wideFilters;
}
SuggestionCard *HomePage::card() const {
    return m_compact ? m_compactCard : m_wideCard;
}
LibraryListView *HomePage::list() const {
    return m_compact ? m_compactList : m_wideList;
}
QWidget *HomePage::body() const {
    return m_body->currentWidget();
}
QLabel *HomePage::noMatchLabel() const {
    return m_compact ? m_compactNoMatch : m_wideNoMatch;
}
bool HomePage::isDragging() const {
    return m_drop->isVisible();
}

// Brings both layouts up to date, not just the visible one, so that a change of layout only has to
// pick a different widget. It can be called at any time after build() and as often as needed.
void HomePage::refresh() {
    const bool library = hasLibrary();
    m_wideHeader->refresh(*m_state, library);
    m_compactHeader->refresh(*m_state, library);
    QWidget *shown;
    // Scanning comes first: before the first scan ends the entry list is still empty, and testing
    // that first would show "Your library is empty" too early.
    if (m_state->scanning()) {
        shown = m_scanningView;
    } else if (m_state->entries().isEmpty()) {
        shown = m_emptyView;
        m_emptyText->setText(library
                                 ? QStringLiteral("Drop .puz, .pdf or .zip files here, or add them to\n") +
                                       *m_settings.libraryPath
                                 : QStringLiteral("Choose a puzzles folder to get started."));
        m_emptyButton->setText(library ? QStringLiteral("Add puzzles") : QStringLiteral("Choose folder"));
    } else {
        shown = m_compact ? m_compactView : m_wide;
    }
    m_body->setCurrentWidget(shown);
    // This is about the filters, not the library: with 40 puzzles and a search that matches none,
    // the body shows the normal layout with the label in the list's place.
    const bool none = m_state->filtered().isEmpty();
    m_wideListStack->setCurrentWidget(none ? static_cast<QWidget *>(m_wideNoMatch) : m_wideList);
    m_compactList->setVisible(!none);
    m_compactNoMatch->setVisible(none);
    for (SuggestionCard *card : {m_wideCard, m_compactCard}) {
        card->refresh();
        card->setPrinting(m_printing);
    }
    m_wideFilters->refresh(*m_state);
    m_compactFilters->refresh(*m_state);
    // The colour is read from the palette on every refresh, which is how these labels follow a
    // theme switch.
    const QString muted = QStringLiteral("color: %1;").arg(wordlark::palette().softText.name());
    m_wideNoMatch->setStyleSheet(muted);
    m_compactNoMatch->setStyleSheet(muted);
    m_emptyText->setStyleSheet(muted);
}

void HomePage::updateLayout() {
    // A width of exactly kCompactWidth still counts as wide. Resizing without crossing that limit
    // returns below and costs no refresh.
    const bool compact = width() < kCompactWidth;
    if (compact == m_compact && m_headers->currentWidget())
        return;
    // Set before refresh(), which reads it to choose the body widget. Header and body would
    // otherwise disagree.
    m_compact = compact;
    m_headers->setCurrentWidget(compact ? static_cast<QWidget *>(m_compactHeader) : m_wideHeader);
    refresh();
}

void HomePage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    updateLayout();
    // The last pixel of a widget is at width() - 1, so the anchor lies kSupportInset inside the
    // bottom right pixel. It depends on the size, so it is set again on each resize.
    m_support->setAnchor(QPoint(width() - 1 - kSupportInset, height() - 1 - kSupportInset));
}

void HomePage::showEvent(QShowEvent *event) {
    Page::showEvent(event);
    updateLayout();
    // A page can be shown more than once, for instance when another page above it closes. The flag
    // keeps the start-up scan and the folder question to the first time.
    if (m_started)
        return;
    m_started = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        start();
        joinInvited();
    });
}

void HomePage::scrollToTop() {
    m_scrollAnimation->stop();
    // Starts from where the bar is now, so a second tap during the animation continues from there
    // without a jump.
    m_scrollAnimation->setStartValue(m_compactScroll->verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(0);
    m_scrollAnimation->start();
}

void HomePage::about() {
    if (Navigator *navigator = navigatorOf(this))
        navigator->push(BackKeys::wrap(new AboutPage(m_options.about)));
}

void HomePage::notice(const QString &text) {
    showNotice(this, text);
}

// Start-up and scanning.

std::optional<QString> HomePage::_askLibrary(bool firstRun) {
    // The question starts from the stored folder, even one that no longer exists, and from the
    // default folder when none is stored.
    const QString initial = m_settings.libraryPath.value_or(defaultLibraryPath());
    return askLibraryFolder(this, initial, firstRun);
}

// Start-up runs in a fixed order: a usable folder, then the scan, then the source check. The check
// has to wait for the scan, because checkSources() takes the known, started and finished puzzles
// from the scanned entries.
QCoro::Task<> HomePage::start() {
    QPointer<HomePage> self(this);
    const bool missing = !m_settings.libraryPath || !QFileInfo(*m_settings.libraryPath).isDir();
    if (missing) {
        // The argument is true when no folder was ever stored, and false when a stored folder is
        // gone.
        const std::optional<QString> chosen = _askLibrary(!m_settings.libraryPath);
        if (!self)
            co_return;
        if (!chosen) {
            // Without a folder there will be no scan to end the scanning state, so it is ended
            // here. The empty view and its button then become visible.
            m_state->setScanning(false);
            co_return;
        }
        m_settings.libraryPath = *chosen;
        try {
            m_settings.save();
        } catch (const std::exception &error) {
            // A failed save is reported but does not stop the start: the chosen folder is still
            // set in memory and is scanned below.
            notice(QStringLiteral("Could not save the settings: ") + errorMessage(error));
        }
    }
    QCoro::Task<> scan = rescan();
    co_await scan;
    if (!self)
        co_return;
    QCoro::Task<> check = checkSourcesQuietly(true);
    co_await check;
}

// Reads the library and its progress, and hands both to the state in one go. Calls may overlap;
// only the latest one delivers a result.
QCoro::Task<> HomePage::rescan() {
    QPointer<HomePage> self(this);
    // Suppose scan 1 is running when a second call raises the counter to 2. When scan 1 returns, 1
    // no longer equals 2, so it drops its result and leaves the scanning state on for scan 2 to
    // end.
    const int generation = ++m_scanGeneration;
    m_state->setScanning(true);
    QList<Entry> entries;
    QMap<QString, SolveSummary> summaries;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<Entry>> scan = scanLibrary(m_settings.libraryPath.value_or(QString()));
        entries = co_await scan;
        // The screen may have closed during the scan.
        if (!self)
            co_return;
        QCoro::Task<QMap<QString, SolveSummary>> reading = readSummaries(m_options.progressFolder);
        summaries = co_await reading;
    } catch (const std::exception &error) {
        // Kept for later instead of shown here, so that a scan that has been overtaken does not
        // report its failure.
        failure = errorMessage(error);
    }
    // A newer scan, or a closed screen, takes over.
    if (!self || generation != m_scanGeneration)
        co_return;
    if (failure) {
        m_state->setScanning(false);
        showNotice(this,
                   Notice{QStringLiteral("Could not scan the library: ") + *failure, QStringLiteral("Retry"),
                          [self] {
                              if (self)
                                  self->rescan();
                          },
                          true});
        co_return;
    }
    // The entries go in before scanning ends. In the other order, the refresh in between would
    // show the old list, or the empty view after the first scan.
    m_state->setEntries(std::move(entries), std::move(summaries));
    m_state->setScanning(false);
    // An existing suggestion survives a rescan. Picking a new one is silent here, because the user
    // did not ask for it and needs no message when nothing is left to solve.
    if (!m_state->current())
        randomize(true);
}

// Reads only the progress again and keeps the entries, which is enough after solving because the
// puzzle files themselves have not been listed anew.
QCoro::Task<> HomePage::reloadSummaries() {
    QPointer<HomePage> self(this);
    QCoro::Task<QMap<QString, SolveSummary>> reading = readSummaries(m_options.progressFolder);
    QMap<QString, SolveSummary> summaries = co_await reading;
    if (self)
        m_state->setSummaries(std::move(summaries));
}

// Actions.

const PuzFile *HomePage::puzFor(const Entry &entry) {
    if (!entry.puzPath)
        return nullptr;
    auto it = m_puzzles.find(entry.stem);
    if (it == m_puzzles.end()) {
        std::optional<PuzFile> puzzle;
        try {
            puzzle = PuzFile::parse(entry.readPuz());
        } catch (const std::exception &) {
            // Remembered as unreadable: the entry plays like a PDF-only one.
        }
        // A failed parse is stored too, as an empty optional. The next call finds it and returns
        // null without reading the file again.
        it = m_puzzles.insert(entry.stem, std::move(puzzle));
    }
    return it->has_value() ? &**it : nullptr;
}

void HomePage::play(std::optional<int> entryIndex) {
    const Entry *found = entryIndex ? &m_state->entries()[*entryIndex] : m_state->current();
    if (!found)
        return;
    // Copied because `found` points into the state, and setSuggestion() below changes that state.
    const Entry entry = *found;
    const PuzFile *puzzle = puzFor(entry);
    if (!puzzle) {
        notice(QStringLiteral("\u201C") + entry.title +
               QStringLiteral("\u201D is a PDF only, so it can be printed but not played."));
        return;
    }
    // Playing from a row also makes that puzzle the suggestion, so the card shows it when the
    // solver closes.
    if (!m_state->isCurrent(entry))
        m_state->setSuggestion(entry);
    openSolver(entry, *puzzle, nullptr);
}

// Opens the solver on top of this page. It takes over `joined`, which is null for a game alone,
// and has to close it when there is no navigator to show a page.
void HomePage::openSolver(const Entry &entry, const PuzFile &puzzle, std::unique_ptr<ClientSession> joined) {
    Navigator *navigator = navigatorOf(this);
    if (!navigator) {
        if (joined)
            joined->close();
        return;
    }
    QPointer<HomePage> self(this);
    SolverPage::Options options;
    if (entry.date)
        options.dateLabel = longDate(*entry.date);
    options.clock = m_options.clock;
    options.progressFolder = m_options.progressFolder;
    options.host = m_options.host;
    // The solver reports back through this callback. It holds its own copy of the entry, because
    // the list may have been replaced by a rescan in the meantime.
    options.onSolved = [self, entry](int rating) {
        if (!self)
            return;
        self->m_state->setStars(entry, rating);
        self->m_state->setDone(entry, true);
    };
    auto *page = new SolverPage(entry, puzzle, m_settings, options);
    // The session is handed over before the page is pushed, so the solver is already part of the
    // shared game when it appears.
    if (joined)
        page->adoptSession(std::move(joined));
    navigator->push(page, [self] {
        if (!self)
            return;
        // The solver was given the same progress folder, so the summaries are read again to show
        // the new progress in the list and on the card.
        self->reloadSummaries();
        // An invitation that came while solving.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->joinInvited();
        });
    });
}

// Joining.

void HomePage::joinInvited() {
    const std::optional<QString> code = pendingJoin().value();
    Navigator *navigator = navigatorOf(this);
    // When the page is covered or a dialog is open, the code stays pending. The later calls, after
    // start-up, after a change and after the solver closes, try it again.
    if (!code || !navigator || !navigator->isTop(this) || QApplication::activeModalWidget())
        return;
    // Cleared before join() opens its dialog. Otherwise the same invitation would still be waiting
    // when joinInvited() runs the next time.
    pendingJoin().setValue(std::nullopt);
    join(*code);
}

std::optional<Entry> HomePage::entryWithKey(const QString &key) const {
    for (const Entry &entry : m_state->entries()) {
        // Entries that have only a PDF are passed over, since they cannot be opened in the solver.
        if (entry.key == key && entry.puzPath)
            return entry;
    }
    return std::nullopt;
}

// Asks for a game, finds or creates a library entry for the host's puzzle, and opens the solver
// with the session. Until openSolver() takes the session, this function owns it, and each early
// exit after the dialog closes it.
QCoro::Task<> HomePage::join(std::optional<QString> code) {
    QPointer<HomePage> self(this);
    JoinDialog::Options options;
    options.code = code;
    options.browser = m_options.browser;
    options.relay = m_options.relay;
    options.lan = m_options.lan;
    std::unique_ptr<ClientSession> session = JoinDialog::ask(this, m_settings, options);
    if (!session)
        co_return;
    if (!self) {
        session->close();
        co_return;
    }
    std::optional<PuzFile> puzzle;
    try {
        puzzle = PuzFile::parse(session->puzBytes());
    } catch (const std::exception &) {
        session->close();
        notice(QStringLiteral("The host's puzzle could not be read."));
        co_return;
    }
    // The puzzle is recognised by the key from its contents, so a copy already in the library is
    // used, whatever its file name or title, and nothing is saved twice.
    std::optional<Entry> entry = entryWithKey(puzzle->key());
    if (!entry) {
        std::optional<QString> saved;
        try {
            saved = saveShared(session->puzBytes(), puzzle->title());
        } catch (const std::exception &error) {
            // The game goes on from the received bytes.
            notice(QStringLiteral("Could not save the shared puzzle: ") + errorMessage(error));
        }
        if (saved && hasLibrary()) {
            // The file was just written into the library folder, so a scan should turn it into a
            // normal entry, which the second lookup then finds.
            co_await rescan();
            if (!self) {
                session->close();
                co_return;
            }
            entry = entryWithKey(puzzle->key());
        }
        // Still nothing when the save failed, when there is no library, or when a newer scan
        // overtook the one above. An entry is then made by hand from the received bytes, so the
        // game can start anyway.
        if (!entry) {
            Entry made;
            // The saved name may carry a number, and the stem has to match it: a file "Title
            // (2).puz" gives the stem "Title (2)".
            made.stem = saved ? QFileInfo(*saved).completeBaseName() : safeFileStem(puzzle->title());
            made.puzPath = saved;
            made.puzBytes = session->puzBytes();
            made.title = puzzle->title();
            made.author = puzzle->author();
            made.key = puzzle->key();
            entry = made;
        }
    }
    if (!self) {
        session->close();
        co_return;
    }
    openSolver(*entry, *puzzle, std::move(session));
}

// Writes the puzzle into the "Shared" folder of the library, or of the settings folder when no
// library is set, and returns the native path. It throws UserError when the folder or the file
// cannot be written.
QString HomePage::saveShared(const QByteArray &bytes, const QString &title) const {
    QString stem = safeFileStem(title);
    if (stem == QLatin1String("Puzzle"))
        stem = QStringLiteral("Shared puzzle");
    const QString folder =
        QDir(m_settings.libraryPath.value_or(Settings::folder())).filePath(QStringLiteral("Shared"));
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("Could not create the folder ") + QDir::toNativeSeparators(folder) +
                        u'.');
    QString path = QDir(folder).filePath(stem + QStringLiteral(".puz"));
    // An existing file is kept: with "Title.puz" and "Title (2).puz" present, the loop stops at n
    // = 4 with the path "Title (3).puz".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path =
            QDir(folder).filePath(stem + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").puz"));
    QFile file(path);
    // NewOnly makes the open fail if the name was taken since the loop looked. The flush is part
    // of the test because write() may only fill a buffer, and a full disk can show up as late as
    // here.
    if (!file.open(QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw UserError(QStringLiteral("Could not write ") + QDir::toNativeSeparators(path) + u'.');
    return QDir::toNativeSeparators(path);
}

// Returns whether a suggestion was found. The state makes the choice; this adds the message for
// when it has nothing to offer.
bool HomePage::randomize(bool silent) {
    if (m_state->randomize())
        return true;
    if (!silent)
        notice(QStringLiteral("Every puzzle is marked done. Nicely solved!"));
    return false;
}

void HomePage::markDone() {
    const Entry *current = m_state->current();
    if (!current)
        return;
    // Copied because the dialog below runs an event loop, in which a scan can finish and replace
    // the entries.
    const Entry entry = *current;
    RateDialog::Options options;
    options.title = QStringLiteral("Nicely done!");
    options.message = QStringLiteral("How was \u201C") + entry.title + QStringLiteral("\u201D?");
    options.start = m_state->stars(entry);
    options.confirmLabel = QStringLiteral("Mark Done");
    options.showCancel = true;
    QPointer<HomePage> self(this);
    const std::optional<int> rating = RateDialog::ask(this, options);
    // Besides closing the page or cancelling, the puzzle can have vanished from the list while the
    // dialog was open. Marking it would then act on an entry that is no longer there.
    if (!self || !rating || m_state->indexOf(entry.stem) < 0)
        return;
    const MarkedDone marked = m_state->markDone(entry, *rating);
    showNotice(this, Notice{marked.notice, QStringLiteral("Undo"),
                            [self, marked] {
                                if (self)
                                    self->m_state->undo(marked);
                            },
                            true});
}

// The entry is taken by value, since callers pass one that lives in the state and the question
// below lets other events change that state.
void HomePage::restart(Entry entry) {
    const QString label = HomeState::label(entry);
    QPointer<HomePage> self(this);
    if (!confirm(this, QStringLiteral("Restart this puzzle?"),
                 QStringLiteral("This clears every letter and the time for ") + label +
                     QStringLiteral(", so you can solve it again from the start."),
                 QStringLiteral("Restart")) ||
        !self)
        return;
    try {
        m_state->restart(entry);
    } catch (const std::exception &error) {
        notice(QStringLiteral("Could not restart ") + label + QStringLiteral(": ") + errorMessage(error));
        return;
    }
    notice(QStringLiteral("Restarted ") + label + QLatin1Char('.'));
}

// Deletes the files of an entry after a question. If the deletion throws, the cache, the
// suggestion and the list stay as they were.
void HomePage::remove(Entry entry) {
    const QString label = HomeState::label(entry);
    QPointer<HomePage> self(this);
    if (!confirm(this, QStringLiteral("Delete this puzzle?"),
                 QStringLiteral("This removes ") + label +
                     QStringLiteral(" from your library. Puzzles from a source won't download again."),
                 QStringLiteral("Delete")) ||
        !self || !hasLibrary())
        return;
    try {
        deleteEntryFiles(entry, *m_settings.libraryPath);
    } catch (const std::exception &error) {
        notice(QStringLiteral("Could not delete ") + label + QStringLiteral(": ") + errorMessage(error));
        return;
    }
    // Without this, a later puzzle with the same stem would be shown and played from the deleted
    // one's cached contents.
    m_puzzles.remove(entry.stem);
    // Done before the rescan, which picks a new suggestion only when there is no current one.
    if (m_state->isCurrent(entry))
        m_state->clearSuggestion();
    rescan();
    notice(QStringLiteral("Deleted ") + label + QLatin1Char('.'));
}

// Makes the printout on a worker and then hands it to the print service. The printing flag turns
// away a second request until this one has ended, also when it fails.
QCoro::Task<> HomePage::print() {
    const Entry *current = m_state->current();
    if (!current || m_printing)
        co_return;
    const Entry entry = *current;
    QPointer<HomePage> self(this);
    m_printing = true;
    // Passes the flag on to both cards, so that they show the printing state from the start.
    refresh();
    std::optional<QString> failure;
    try {
        std::optional<PuzFile> puzzle;
        // The entry's own PDF wins, so the puzzle is not even parsed when there is one. The parsed
        // puzzle is copied, because the worker must not read the cache while this thread may
        // change it.
        if (const PuzFile *parsed = entry.pdfPath ? nullptr : puzFor(entry))
            puzzle = *parsed;
        const std::optional<QString> date = entry.date ? std::optional(longDate(*entry.date)) : std::nullopt;
        // Reading a PDF or drawing the printout takes a while: off the window's thread.
        QCoro::Task<QByteArray> making = onWorker([entry, puzzle, date] {
            if (entry.pdfPath)
                return Entry::readPdf(*entry.pdfPath);
            if (puzzle)
                return PuzRenderer::render(*puzzle, date);
            if (entry.officialPdfPath)
                return Entry::readPdf(*entry.officialPdfPath);
            return QByteArray();
        });
        const QByteArray bytes = co_await making;
        if (!self)
            co_return;
        // Thrown so that an empty result takes the same way to the user as a failure to read or
        // print.
        if (bytes.isEmpty())
            throw UserError(QStringLiteral("the file is missing"));
        QCoro::Task<bool> printing = PrintService(m_options.choosePrinter).print(bytes, entry.title, this);
        co_await printing;
    } catch (const std::exception &error) {
        failure = errorMessage(error);
    }
    if (!self)
        co_return;
    if (failure)
        notice(QStringLiteral("Could not print: ") + *failure);
    // Both outcomes come through here. An early return above it with the page still open would
    // leave printing blocked.
    m_printing = false;
    refresh();
}

void HomePage::pickRange() {
    const std::optional<DayRange> span = m_state->dateSpan();
    // No span means that there are no days to choose from, so the dialog is not opened. Otherwise
    // the span limits what can be chosen in it.
    if (!span)
        return;
    std::optional<DateRange> current;
    if (const std::optional<DayRange> &range = m_state->dateRange())
        current = DateRange{range->first, range->last};
    QPointer<HomePage> self(this);
    const std::optional<DateRange> chosen = askDateRange(this, current, span->first, span->last);
    // Cancelling gives no value and leaves the present filter as it was.
    if (self && chosen)
        m_state->setDateRange(DayRange{chosen->first, chosen->second});
}

void HomePage::changeLibrary() {
    QPointer<HomePage> self(this);
    const std::optional<QString> chosen = _askLibrary(false);
    if (!self || !chosen)
        return;
    m_settings.libraryPath = *chosen;
    // The stored suggestion belongs to the old folder, so it is dropped in the same save that
    // stores the new path.
    m_settings.suggestion.reset();
    try {
        m_settings.save();
    } catch (const std::exception &error) {
        notice(QStringLiteral("Could not save the settings: ") + errorMessage(error));
    }
    // The cache is keyed by stem alone, and two folders can hold different puzzles under the same
    // stem.
    m_puzzles.clear();
    rescan();
}

void HomePage::pickFiles() {
    if (!hasLibrary())
        return;
    QPointer<HomePage> self(this);
    wordlark::pickFiles(
        this, *m_settings.libraryPath, [self] { return self ? self->m_state->knownKeys() : QSet<QString>(); },
        [self] {
            if (self)
                self->rescan();
        });
}

// Receives the dropped files. An empty list ends here, which is what a drop of nothing but web
// links comes to.
void HomePage::addFiles(QStringList paths) {
    if (!hasLibrary() || paths.isEmpty())
        return;
    QPointer<HomePage> self(this);
    wordlark::addFiles(
        this, *m_settings.libraryPath, std::move(paths),
        [self] { return self ? self->m_state->knownKeys() : QSet<QString>(); },
        [self] {
            if (self)
                self->rescan();
        });
}

// Sources.

QCoro::Task<SourcesReport> HomePage::checkSources(bool automatic, std::optional<QString> only,
                                                  std::function<void(const QString &)> status) {
    QPointer<HomePage> self(this);
    SourceChecks::Request request;
    request.libraryPath = m_settings.libraryPath.value_or(QString());
    // Taken now: the check may outlast the screen.
    QSet<QString> finished;
    QSet<QString> started;
    for (const Entry &entry : m_state->entries()) {
        // A progress of 0.4 counts as started only, 1 counts as both started and finished, and 0
        // as neither.
        const double progress = m_state->progressOf(entry);
        if (progress >= 1)
            finished.insert(entry.stem);
        if (progress > 0)
            started.insert(entry.stem);
    }
    // Puzzles marked done by hand count as finished whatever their progress, including ones that
    // are not among the entries now.
    for (auto it = m_settings.completed.cbegin(); it != m_settings.completed.cend(); ++it)
        finished.insert(it.key());
    // The functions own copies of the sets, so they do not touch the page or its state when they
    // are called later.
    request.finished = [finished](const QString &stem) { return finished.contains(stem); };
    request.started = [started](const QString &stem) { return started.contains(stem); };
    request.knownKeys = m_state->knownKeys();
    request.automatic = automatic;
    request.only = std::move(only);
    request.status = std::move(status);
    QCoro::Task<SourcesReport> run = m_checks->check(std::move(request));
    const SourcesReport report = co_await run;
    // The report is returned even when the page is gone, because the caller may still be waiting
    // for it.
    if (!self)
        co_return report;
    if (report.added > 0 || report.removed > 0)
        rescan();
    if (automatic && report.added > 0)
        notice(QString::number(report.added) + QStringLiteral(" new ") +
               (report.added == 1 ? QStringLiteral("puzzle") : QStringLiteral("puzzles")) +
               QStringLiteral(" from your sources."));
    // openSources() sets this flag when the sources change during a run. It is cleared before the
    // new check starts, so several changes lead to one more check and not to a loop.
    if (m_recheck && !m_checks->running()) {
        m_recheck = false;
        checkSourcesQuietly(false);
    }
    co_return report;
}

// Wraps checkSources() for callers that do not look at the result: it takes the exceptions, and
// reports them only for a check that was not automatic.
QCoro::Task<> HomePage::checkSourcesQuietly(bool automatic) {
    QPointer<HomePage> self(this);
    try {
        QCoro::Task<SourcesReport> run = checkSources(automatic);
        co_await run;
    } catch (const std::exception &error) {
        // An automatic check changes nothing on screen when it fails.
        if (self && !automatic)
            notice(QStringLiteral("Could not check the sources: ") + errorMessage(error));
    }
}

void HomePage::openSources() {
    Navigator *navigator = navigatorOf(this);
    if (!navigator || !hasLibrary())
        return;
    QPointer<HomePage> self(this);
    SourcesPage::Context context;
    // The page shares this state object with the checks, so its edits are what the next check
    // reads.
    context.state = m_sources;
    context.libraryPath = *m_settings.libraryPath;
    context.rescan = [self] {
        if (self)
            self->rescan();
    };
    context.check = [self](std::function<void(const QString &)> status,
                           QString id) -> QCoro::Task<SourcesReport> {
        if (!self)
            return []() -> QCoro::Task<SourcesReport> { co_return SourcesReport{}; }();
        return self->checkSources(false, id, std::move(status));
    };
    context.checks = m_checks;
    context.clock = m_options.clock;
    auto *page = new SourcesPage(std::move(context));
    QPointer<SourcesPage> opened(page);
    navigator->push(BackKeys::wrap(page), [self, opened] {
        // Nothing is checked when the page closes without changes.
        if (!self || !opened || !opened->changed())
            return;
        // The running check began before the changes were complete, so another is noted for when
        // it ends; checkSources() picks that up.
        if (self->m_checks->running())
            self->m_recheck = true;
        else
            self->checkSourcesQuietly(false);
    });
}

// Opens the menu of a row and returns it while it is open, since popup() does not wait for a
// choice. The entry is copied, as the index may mean another puzzle by the time an item is chosen.
QMenu *HomePage::openRowMenu(int entryIndex, const QPoint &globalPos) {
    const Entry entry = m_state->entries()[entryIndex];
    QPointer<HomePage> self(this);
    // Runs once the menu has closed, so that a dialog never opens inside it.
    const auto later = [self](std::function<void(HomePage &)> action) {
        return [self, action] {
            QTimer::singleShot(0, self, [self, action] {
                if (self)
                    action(*self);
            });
        };
    };
    // Stays empty when a restart is not offered for this entry, which is how makeRowMenu() is
    // told.
    std::function<void()> restartAction;
    if (m_state->restartOffered(entry))
        restartAction = later([entry](HomePage &page) { page.restart(entry); });
    QMenu *menu = makeRowMenu(this, restartAction, later([entry](HomePage &page) { page.remove(entry); }));
    menu->popup(globalPos);
    return menu;
}

// Keys and drops.

bool HomePage::_onKey(QKeyEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl together with Alt is left alone, because on Windows AltGr arrives as that pair and is
    // needed for typing characters.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier))
        return false;
    // Dialogs open after the key has been handled.
    const auto later = [this](void (HomePage::*action)()) { QTimer::singleShot(0, this, action); };
    switch (event->key()) {
    case Qt::Key_F:
        // filters() gives the bar of the layout now showing, so the focus does not go to a hidden
        // field.
        filters()->searchField()->setFocus(Qt::ShortcutFocusReason);
        filters()->searchField()->selectAll();
        return true;
    case Qt::Key_P:
        QTimer::singleShot(0, this, [this] { print(); });
        return true;
    case Qt::Key_R:
        QTimer::singleShot(0, this, [this] { randomize(); });
        return true;
    case Qt::Key_D:
        later(&HomePage::markDone);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QTimer::singleShot(0, this, [this] { play(); });
        return true;
    default:
        return false;
    }
}

void HomePage::dragEnterEvent(QDragEnterEvent *event) {
    if (!event->mimeData()->hasUrls())
        return;
    // Qt delivers the later drop only if the drag was accepted here. Drags without links are left
    // unaccepted and show no overlay.
    event->acceptProposedAction();
    m_drop->show();
    m_drop->raise();
}

void HomePage::dragLeaveEvent(QDragLeaveEvent *event) {
    m_drop->hide();
    Page::dragLeaveEvent(event);
}

void HomePage::dropEvent(QDropEvent *event) {
    // No leave event follows a drop, so the overlay is hidden here too, before an import can open
    // anything over the page.
    m_drop->hide();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Links to the web have no local path and are skipped; the files dropped along with them
        // are still added.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    addFiles(paths);
}

} // namespace wordlark

#include "moc_home_page.cpp"
