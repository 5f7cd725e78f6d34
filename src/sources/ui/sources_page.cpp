/*
 * Lists the puzzle sources in three groups and carries out what their cards ask for. Cards emit
 * signals, and the handlers, bound to a source id, edit the shared SourcesState, save it and
 * redraw. rebuildCards() makes new cards only when the list of ids changed and always ends in
 * refresh(), which pushes the current state into the cards and the status line. A check may be the
 * page's own, marked by m_checkingId, or one run by m_context.checks; either one blocks another
 * from starting here. Handlers that wait or open a dialog hold a QPointer, because the page may be
 * gone when they resume.
 */
#include "sources/ui/sources_page.h"

#include "app/ui/centred_column.h"
#include "app/ui/dialog_frame.h"
#include "app/ui/icons.h"
#include "app/ui/notice_overlay.h"
#include "app/ui/open_link.h"
#include "app/ui/page_bar.h"
#include "app/ui/page_keys.h"
#include "app/ui/theme.h"
#include "base/errors.h"
#include "game/ui/theme_watch.h"
#include "library/ui/library_dialog_pieces.h"
#include "sources/source_checks.h"
#include "sources/source_texts.h"
#include "sources/ui/add_feed_dialog.h"
#include "sources/ui/browse_page.h"
#include "sources/ui/source_card.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wordlark {

namespace {

// The values index m_groups, so their order must match the titles in build().
enum Group { kOfficial, kMakers, kCustom };

// `custom` is tested first, so a custom source lands in the user's group whatever its `official`
// flag says.
Group groupOf(const PuzzleSource &source) {
    if (source.custom)
        return kCustom;
    return source.official ? kOfficial : kMakers;
}

} // namespace

// build() has to come first, since rebuildCards() puts cards into the groups and refresh() writes
// to the label and button made there. `checks` is optional; when present, each change it reports
// redraws the page.
SourcesPage::SourcesPage(Context context, QWidget *parent) : Page(parent), m_context(std::move(context)) {
    build();
    if (m_context.checks)
        connect(m_context.checks, &SourceChecks::changed, this, &SourcesPage::rebuildCards);
    rebuildCards();
}

SourcesPage::~SourcesPage() = default;

void SourcesPage::build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("Puzzle sources"), this);
    layout->addWidget(m_bar);

    const CentredColumn body = makeCentredColumn(this, kMaxWidth, QMargins(16, 20, 16, 32), 12);
    m_scroll = body.scroll;
    QWidget *column = body.column;
    QVBoxLayout *content = body.layout;

    m_statusLabel = new QLabel(column);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setObjectName(QStringLiteral("sourcesStatus"));
    m_statusLabel->setFont(uiFont(15, QFont::DemiBold));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->hide();
    content->addWidget(m_statusLabel);
    content->addWidget(
        makeNote(QStringLiteral(
                     "New puzzles from the sources you turn on arrive in your library when WORDLARK opens."),
                 column));

    // Each pass appends one group layout, giving "From WORDLARK" index 0, "Puzzle makers" 1 and
    // "Your feeds" 2, the numbers groupOf() returns.
    for (const QString &title :
         {QStringLiteral("From WORDLARK"), QStringLiteral("Puzzle makers"), QStringLiteral("Your feeds")}) {
        content->addSpacing(8);
        QLabel *heading = makeSectionHeading(title, column);
        m_headings.append(heading);
        content->addWidget(heading);
        auto *group = new QVBoxLayout;
        group->setSpacing(12);
        m_groups.append(group);
        content->addLayout(group);
    }

    content->addSpacing(8);
    m_addFeed = makeOutlinedButton(icons::kAdd, QStringLiteral("Add a feed"), column);
    connect(m_addFeed, &QPushButton::clicked, this, [this] { addFeed(); });
    content->addWidget(m_addFeed, 0, Qt::AlignLeft);
    m_makeFeed = new QPushButton(QStringLiteral("Make your own puzzle feed"), column);
    m_makeFeed->setCursor(Qt::PointingHandCursor);
    m_makeFeed->setAutoDefault(false);
    connect(m_makeFeed, &QPushButton::clicked, this, [this] { openLink(this, m_context.feedsPage); });
    content->addWidget(m_makeFeed, 0, Qt::AlignLeft);
    layout->addWidget(m_scroll, 1);
    const auto recolor = [this] {
        m_statusLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(currentTheme().palette.strongText.name(QColor::HexArgb)));
    };
    recolor();
    onThemeChange(this, recolor);
}

QString SourcesPage::statusText() const {
    return m_statusLabel->text();
}

// The order comes from m_shownIds, which follows the state's list; m_cards serves only for lookup
// by id.
QList<SourceCard *> SourcesPage::cards() const {
    QList<SourceCard *> shown;
    for (const QString &id : m_shownIds)
        shown.append(m_cards.value(id));
    return shown;
}

// Compares ids and their order. Turning a source on leaves the list equal, so the cards stay and
// are only refreshed; going from a, b to a, b, c replaces all of them. A card keeps its own copy
// of the source, so other details changed under the same id do not reach an existing card.
void SourcesPage::rebuildCards() {
    const QList<PuzzleSource> sources = m_context.state->all();
    QStringList ids;
    for (const PuzzleSource &source : sources)
        ids.append(source.id);
    if (ids != m_shownIds) {
        // Later: a card's own button may be the one that removed it.
        for (SourceCard *card : std::as_const(m_cards)) {
            // deleteLater() waits for the event loop, so without hiding them the old cards would
            // stay visible beside the new ones.
            card->hide();
            card->deleteLater();
        }
        m_cards.clear();
        for (const PuzzleSource &source : sources) {
            auto *card = new SourceCard(source, m_groups.first()->parentWidget());
            // Captured by value in the handlers, because `source` refers into a local list that is
            // gone by the time a signal fires.
            const QString id = source.id;
            connect(card, &SourceCard::switched, this,
                    [this, id](bool on) { change([&](SourcesState &state) { state.of(id).on = on; }); });
            connect(card, &SourceCard::keepChosen, this, [this, id](const QString &code) {
                change([&](SourcesState &state) { state.of(id).keep = Retention::parse(code); });
            });
            connect(card, &SourceCard::check, this, [this, id] { check(id); });
            connect(card, &SourceCard::deleteAll, this, [this, id] { deleteAll(id); });
            connect(card, &SourceCard::remove, this, [this, id] { removeFeed(id); });
            connect(card, &SourceCard::browse, this, [this, id] { browse(id); });
            connect(card, &SourceCard::website, this,
                    [this, homepage = source.homepage] { openLink(this, homepage); });
            m_groups.at(groupOf(source))->addWidget(card);
            m_cards.insert(id, card);
        }
        m_shownIds = ids;
    }
    refresh();
}

// True for the page's own check as well as for one started elsewhere.
bool SourcesPage::checkRunning() const {
    return m_checkingId || (m_context.checks && m_context.checks->running());
}

// The page's own check takes precedence. When nothing runs the result is empty, which compares
// unequal to every id in refresh(), so no card shows a spinner.
std::optional<QString> SourcesPage::shownCheckingId() const {
    if (m_checkingId)
        return m_checkingId;
    if (m_context.checks && m_context.checks->running())
        return m_context.checks->checkingId();
    return std::nullopt;
}

void SourcesPage::refresh() {
    const std::optional<QString> checking = shownCheckingId();
    const bool running = checkRunning();
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->showState(m_context.state->of(it.key()), checking == it.key(), running);
    m_addFeed->setEnabled(!running);
    // A check started elsewhere (the one at start) shows its progress here too.
    QString shown = m_status;
    // The other check's text is borrowed only while it runs and has something to say, and m_status
    // is left alone. So if m_status holds the result of an earlier check, that sentence returns
    // once the other check ends.
    if (!m_checkingId && m_context.checks && m_context.checks->running() &&
        !m_context.checks->status().isEmpty())
        shown = m_context.checks->status();
    m_statusLabel->setText(shown);
    m_statusLabel->setVisible(!shown.isEmpty());
}

void SourcesPage::setStatus(const QString &text) {
    m_status = text;
    refresh();
}

// Returns a copy, which stays usable when the state's list changes later, for instance while a
// confirmation is open. Empty when the id is no longer listed.
std::optional<PuzzleSource> SourcesPage::sourceOf(const QString &id) const {
    for (const PuzzleSource &source : m_context.state->all()) {
        if (source.id == id)
            return source;
    }
    return std::nullopt;
}

// A failure is reported to the user here, and the edit stays in memory, so callers can carry on
// without handling the result.
bool SourcesPage::save() {
    try {
        m_context.state->save();
        return true;
    } catch (const std::exception &error) {
        showNotice(this, QStringLiteral("Could not save the puzzle sources: ") + errorMessage(error));
        return false;
    }
}

// The way settings and the feed list are edited on this page. Saving comes before the redraw, and
// the redraw goes through rebuildCards() since the edit may have added or removed a source.
// m_changed stays set until check() gets a report.
void SourcesPage::change(const std::function<void(SourcesState &)> &edit) {
    edit(*m_context.state);
    save();
    m_changed = true;
    rebuildCards();
}

// Takes the id by value because the coroutine's frame needs its own copy; a reference could dangle
// after the first suspension. Does nothing while any check runs or when no check function was
// supplied.
QCoro::Task<> SourcesPage::check(QString id) {
    if (checkRunning() || !m_context.check)
        co_return;
    QPointer<SourcesPage> self(this);
    // Set before anything is awaited, so checkRunning() is already true for a second click, and
    // the setStatus() below disables the check and add buttons.
    m_checkingId = id;
    setStatus(QStringLiteral("Checking\u2026"));
    std::optional<SourcesReport> report;
    QString failure;
    try {
        QCoro::Task<SourcesReport> run = m_context.check(
            [self](const QString &text) {
                // Progress can arrive after the page was deleted or after this check ended; in
                // both cases the text is dropped, so it cannot overwrite the final sentence.
                if (self && self->m_checkingId)
                    self->setStatus(text);
            },
            id);
        report = co_await run;
    } catch (const std::exception &error) {
        failure = errorMessage(error);
    }
    if (!self)
        co_return;
    // Cleared before the redraw, or the card would keep its spinner and the buttons would stay
    // disabled. m_status is assigned directly because rebuildCards() refreshes anyway.
    m_checkingId.reset();
    if (report) {
        // Only a report clears the flag; after a failed check the earlier changes still count as
        // unchecked.
        m_changed = false;
        m_status = reportSentence(*report);
    } else {
        m_status = QStringLiteral("Could not check the sources: ") + failure;
    }
    rebuildCards();
}

QCoro::Task<> SourcesPage::addFeed() {
    if (checkRunning())
        co_return;
    QPointer<SourcesPage> self(this);
    const std::optional<PuzzleSource> source = AddFeedDialog::ask(this);
    if (!self || !source)
        co_return;
    for (const PuzzleSource &existing : m_context.state->all()) {
        // Feeds are the same only if their addresses are equal. A duplicate ends here, before the
        // state is touched.
        if (existing.url == source->url) {
            showNotice(this, QStringLiteral("That feed is already in your list."));
            co_return;
        }
    }
    change([&](SourcesState &state) {
        state.custom.append(*source);
        state.of(source->id).on = true;
    });
    // change() has already rebuilt the cards, so the new feed has one to show the progress of its
    // first check.
    QCoro::Task<> run = check(source->id);
    co_await run;
}

void SourcesPage::deleteAll(const QString &id) {
    const std::optional<PuzzleSource> source = sourceOf(id);
    if (!source)
        return;
    QPointer<SourcesPage> self(this);
    const int count = sourcePuzzleCount(m_context.state->of(id));
    // The order matters: the page is tested after confirm() returns, since it may have been
    // deleted while the question was open.
    if (!confirm(this, deleteAllTitle(source->name), deleteAllText(count), QStringLiteral("Delete all")) ||
        !self)
        return;
    std::optional<int> deleted;
    try {
        deleted = deleteSourcePuzzles(m_context.libraryPath, m_context.state->of(id));
    } catch (const std::exception &error) {
        showNotice(this, QStringLiteral("Could not delete the puzzles: ") + errorMessage(error));
    }
    // Saving and rescanning happen after a failure too, because the exception does not say how
    // much had been deleted by then.
    save();
    if (m_context.rescan)
        m_context.rescan();
    // `deleted` is empty only after an exception; zero deleted puzzles still get their sentence.
    // Both branches redraw the cards.
    if (deleted)
        setStatus(deletedText(*deleted, source->name));
    else
        refresh();
}

// Drops the feed and its stored state together, so no entry is left under an id that is no longer
// listed. It deletes no puzzle files.
void SourcesPage::removeFeed(const QString &id) {
    change([&](SourcesState &state) {
        state.custom.removeIf([&](const PuzzleSource &source) { return source.id == id; });
        state.states.remove(id);
    });
}

void SourcesPage::browse(const QString &id) {
    const std::optional<PuzzleSource> source = sourceOf(id);
    Navigator *navigator = navigatorOf(this);
    if (!source || !navigator)
        return;
    QPointer<SourcesPage> self(this);
    BrowsePage::Context context;
    context.source = *source;
    // Shared, not copied: downloads on the browse page work on the same state that this page saves
    // and displays.
    context.state = m_context.state;
    context.libraryPath = m_context.libraryPath;
    context.clock = m_context.clock;
    // Holds a QPointer because the browse page keeps this callback and may call it after a
    // download that ends when this page is gone.
    context.added = [self] {
        if (!self)
            return;
        self->save();
        if (self->m_context.rescan)
            self->m_context.rescan();
    };
    // Refreshes the cards because their status and delete button depend on files and links that
    // browsing may have added.
    navigator->push(BackKeys::wrap(new BrowsePage(std::move(context))), [self] {
        if (self)
            self->refresh();
    });
}

} // namespace wordlark

#include "moc_sources_page.cpp"
