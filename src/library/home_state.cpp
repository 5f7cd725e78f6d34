/*
 * Keeps the home screen's entries, filters and suggestion in memory and works out lists and texts
 * from them on request. Changes made here to entries, summaries, filters or settings pass through
 * touch(), which drops the cached filter result before it emits changed(); those to the settings
 * go through save(), which also writes them. Done marks, ratings and the suggestion are stored
 * under an entry's stem, while progress and time are looked up by its key, so an entry without a
 * key can be rated or done but has no progress.
 */
#include "library/home_state.h"

#include "base/errors.h"
#include "base/on_worker.h"
#include "game/format_time.h"
#include "library/date_texts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace wordlark {

namespace {

const QString kOpenQuote = QStringLiteral("\u201C");
const QString kCloseQuote = QStringLiteral("\u201D");

QString quoted(const QString &title) {
    return kOpenQuote + title + kCloseQuote;
}

// Builds the text that passes() searches, lower-cased once here so that each keystroke only
// compares. The spaces keep a word from matching across the end of one field and the start of the
// next, and the date goes in twice so that both written forms can be found.
QString haystackOf(const Entry &entry) {
    QString text =
        entry.title + QLatin1Char(' ') + entry.author + QLatin1Char(' ') + entry.notes + QLatin1Char(' ');
    if (entry.date)
        text += isoDate(*entry.date) + QLatin1Char(' ') + longDate(*entry.date);
    return text.toLower();
}

} // namespace

HomeState::HomeState(Settings &settings, QString progressFolder, Clock &clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_progressFolder(std::move(progressFolder)), m_clock(clock),
      m_random(QRandomGenerator::securelySeeded()) {}

void HomeState::setEntries(QList<Entry> entries, QMap<QString, SolveSummary> summaries) {
    m_entries = std::move(entries);
    // m_haystacks runs parallel to m_entries, and passes() reads both with one index. They have to
    // be rebuilt together, before touch() lets listeners filter again.
    m_haystacks.clear();
    m_haystacks.reserve(m_entries.size());
    for (const Entry &entry : std::as_const(m_entries))
        m_haystacks.append(haystackOf(entry));
    m_summaries = std::move(summaries);
    touch();
}

// A linear search. The suggestion is stored as a stem rather than an index, so it survives a
// rescan that shifts positions.
int HomeState::indexOf(const QString &stem) const {
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].stem == stem)
            return i;
    }
    return -1;
}

void HomeState::setScanning(bool scanning) {
    if (m_scanning == scanning)
        return;
    // Scanning plays no part in passes(), so the cached filter result stays valid and changed() is
    // emitted without touch().
    m_scanning = scanning;
    emit changed();
}

void HomeState::setSummaries(QMap<QString, SolveSummary> summaries) {
    m_summaries = std::move(summaries);
    touch();
}

// Filters.

void HomeState::setSearch(const QString &text) {
    if (text == m_search)
        return;
    m_search = text;
    // Splits at runs of whitespace: "  Sunday  MAR " becomes "sunday" and "mar". Blank text leaves
    // no words, and all_of over no words accepts each entry.
    m_words = text.trimmed().toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    touch();
}

void HomeState::setDateRange(std::optional<DayRange> range) {
    m_dateRange = range;
    touch();
}

void HomeState::setRatingFilter(int filter) {
    // Values outside the range move to its nearest end: -3 becomes kUnrated and 9 becomes 5.
    m_ratingFilter = std::clamp(filter, kUnrated, 5);
    touch();
}

void HomeState::setHideCompleted(bool hide) {
    m_settings.hideCompleted = hide;
    save();
}

// An entry has to survive each test in turn. With filter 0 neither rating test applies, with -1
// only entries of 0 stars remain, and with 3 those of 3 to 5.
bool HomeState::passes(int index) const {
    const Entry &entry = m_entries[index];
    if (m_settings.hideCompleted && isDone(entry))
        return false;
    if (m_ratingFilter == kUnrated && stars(entry) != 0)
        return false;
    if (m_ratingFilter > 0 && stars(entry) < m_ratingFilter)
        return false;
    // An entry without a date fails as soon as a range is set. Both ends of the range are
    // included.
    if (m_dateRange && (!entry.date || *entry.date < m_dateRange->first || *entry.date > m_dateRange->last))
        return false;
    const QString &haystack = m_haystacks[index];
    // All words must occur, in any order and any field, also as part of a longer word.
    return std::all_of(m_words.cbegin(), m_words.cend(),
                       [&haystack](const QString &word) { return haystack.contains(word); });
}

// Rebuilds the index list only after touch() has marked it stale. The reference points at the
// cache itself, so the next rebuild changes what a caller holds; copy the list to keep it across a
// change.
const QList<int> &HomeState::filtered() const {
    if (!m_filteredValid) {
        m_filtered.clear();
        for (int i = 0; i < m_entries.size(); ++i) {
            if (passes(i))
                m_filtered.append(i);
        }
        m_filteredValid = true;
    }
    return m_filtered;
}

// Derived values.

const Entry *HomeState::current() const {
    if (!m_settings.suggestion)
        return nullptr;
    // The saved stem may name a puzzle that is no longer in the library, which gives nullptr here.
    // The pointer leads into m_entries and is good only until the list is replaced.
    const int index = indexOf(*m_settings.suggestion);
    return index < 0 ? nullptr : &m_entries[index];
}

bool HomeState::isCurrent(const Entry &entry) const {
    return m_settings.suggestion && *m_settings.suggestion == entry.stem;
}

// Null when the entry has no key or nothing is recorded for it; progressOf() and secondsOf() then
// answer 0.
const SolveSummary *HomeState::summaryOf(const Entry &entry) const {
    if (!entry.key)
        return nullptr;
    const auto it = m_summaries.constFind(*entry.key);
    return it == m_summaries.cend() ? nullptr : &it.value();
}

double HomeState::progressOf(const Entry &entry) const {
    const SolveSummary *summary = summaryOf(entry);
    return summary ? summary->progress : 0.0;
}

int HomeState::secondsOf(const Entry &entry) const {
    const SolveSummary *summary = summaryOf(entry);
    return summary ? summary->elapsed : 0;
}

QSet<QString> HomeState::knownKeys() const {
    QSet<QString> keys;
    for (const Entry &entry : m_entries) {
        if (entry.key)
            keys.insert(*entry.key);
    }
    return keys;
}

QString HomeState::status(const Entry &entry) const {
    const double progress = progressOf(entry);
    const int seconds = secondsOf(entry);
    // Nothing to show before a start. The negated comparison also treats a progress that is not a
    // number as none.
    if (!(progress > 0) && seconds == 0)
        return {};
    const QString time = seconds >= 1 ? formatTime(seconds) : QString();
    // A finished puzzle shows its time alone, which is empty when no seconds were recorded. An
    // unfinished one at 0.45 with 727 seconds shows the percentage first, then the time.
    if (isDone(entry) || progress >= 1)
        return time;
    QString text = QString::number(qRound(progress * 100.0)) + QLatin1Char('%');
    if (!time.isEmpty())
        text += QStringLiteral(" \u00B7 ") + time;
    return text;
}

int HomeState::doneCount() const {
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [this](const Entry &entry) { return isDone(entry); }));
}

QString HomeState::countText() const {
    if (m_entries.isEmpty())
        return QStringLiteral("No puzzles yet");
    return QString::number(m_entries.size()) + QStringLiteral(" puzzles \u00B7 ") +
           QString::number(doneCount()) + QStringLiteral(" done");
}

QString HomeState::shownText() const {
    return QString::number(filtered().size()) + QStringLiteral(" shown");
}

QString HomeState::dateLabel() const {
    if (!m_dateRange)
        return QStringLiteral("Any date");
    return shortDate(m_dateRange->first) + QStringLiteral(" \u2013 ") + shortDate(m_dateRange->last);
}

QString HomeState::ratingLabel() const {
    return ratingLabel(m_ratingFilter);
}

QString HomeState::ratingLabel(int filter) {
    if (filter == kAnyRating)
        return QStringLiteral("Any rating");
    if (filter == kUnrated)
        return QStringLiteral("Unrated");
    return QString::number(filter) + QStringLiteral("\u2605 & up");
}

std::optional<DayRange> HomeState::dateSpan() const {
    std::optional<DayRange> span;
    for (const Entry &entry : m_entries) {
        if (!entry.date)
            continue;
        // The first dated entry sets both ends and the later ones widen them, so the result does
        // not depend on the list order.
        if (!span)
            span = DayRange{*entry.date, *entry.date};
        span->first = std::min(span->first, *entry.date);
        span->last = std::max(span->last, *entry.date);
    }
    return span;
}

bool HomeState::restartOffered(const Entry &entry) const {
    // A done mark is enough even without progress, since restart() removes that mark too.
    return progressOf(entry) > 0 || secondsOf(entry) > 0 || isDone(entry);
}

QString HomeState::label(const Entry &entry) {
    return entry.title.isEmpty() ? QStringLiteral("this puzzle") : quoted(entry.title);
}

QString HomeState::spokenRow(const Entry &entry) const {
    QStringList parts{entry.title.isEmpty() ? QStringLiteral("Untitled") : entry.title};
    if (!entry.author.isEmpty())
        parts.append(QStringLiteral("by ") + entry.author);
    parts.append(entry.date ? longDate(*entry.date) : QStringLiteral("no date"));
    const int seconds = secondsOf(entry);
    if (isDone(entry))
        parts.append(seconds > 0 ? QStringLiteral("done in ") + formatTime(seconds) : QStringLiteral("done"));
    else if (progressOf(entry) > 0 || seconds > 0)
        parts.append(QStringLiteral("in progress, ") + status(entry));
    else
        parts.append(QStringLiteral("not started"));
    // The scan clears puzPath when the puzzle cannot be read, so such an entry is spoken as a PDF
    // too.
    if (!entry.puzPath)
        parts.append(QStringLiteral("PDF only"));
    const int rating = stars(entry);
    parts.append(rating > 0 ? QStringLiteral("%1 of 5 stars").arg(rating) : QStringLiteral("not rated"));
    if (isCurrent(entry))
        parts.append(QStringLiteral("up next"));
    return parts.join(QStringLiteral(", "));
}

// Changes.

void HomeState::save() {
    // Listeners hear of the change before the write, so the screen follows even if writing fails.
    // The exception ends here and becomes saveFailed(), which leaves the setters nothing to catch.
    touch();
    try {
        m_settings.save();
    } catch (const std::exception &error) {
        emit saveFailed(errorMessage(error));
    }
}

void HomeState::touch() {
    // Must come before the signal: a directly connected slot may call filtered() while changed()
    // is being emitted and would get the old list.
    m_filteredValid = false;
    emit changed();
}

void HomeState::setSuggestion(const Entry &entry) {
    m_settings.suggestion = entry.stem;
    save();
}

void HomeState::clearSuggestion() {
    m_settings.suggestion.reset();
    save();
}

void HomeState::setDone(const Entry &entry, bool done) {
    // Marking an entry again replaces its earlier date with today's, which is why markDone() notes
    // the old one first.
    if (done)
        m_settings.completed.insert(entry.stem, isoDate(m_clock.now().date()));
    else
        m_settings.completed.remove(entry.stem);
    save();
}

// Zero or less removes the rating, so that stars() reads 0 for it; anything above 5 is stored as
// 5.
void HomeState::setStars(const Entry &entry, int stars) {
    if (stars > 0)
        m_settings.ratings.insert(entry.stem, std::min(stars, 5));
    else
        m_settings.ratings.remove(entry.stem);
    save();
}

// Collects open entries among those shown and, if there are none, among the whole library. The
// current suggestion is left out, so a successful pick always differs from it.
bool HomeState::randomize() {
    const auto open = [this](const Entry &entry) { return !isDone(entry) && !isCurrent(entry); };
    QList<int> candidates;
    for (int index : filtered()) {
        if (open(m_entries[index]))
            candidates.append(index);
    }
    if (candidates.isEmpty()) {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (open(m_entries[i]))
                candidates.append(i);
        }
    }
    // bounded(n) picks from 0 to n-1 and so needs at least one candidate.
    if (candidates.isEmpty())
        return false;
    setSuggestion(m_entries[candidates[int(m_random.bounded(qsizetype(candidates.size())))]]);
    return true;
}

MarkedDone HomeState::markDone(const Entry &entry, int rating) {
    // The old rating and date are noted before the setters below overwrite them; undo() has no
    // other source for them.
    MarkedDone marked{entry.stem, stars(entry), {}, {}};
    if (isDone(entry))
        marked.doneDate = m_settings.completed.value(entry.stem);
    const QString title = entry.title;
    setStars(entry, rating);
    setDone(entry, true);
    // Runs after setDone(), so the entry just finished is no longer a candidate.
    randomize();
    const Entry *next = current();
    marked.notice = QStringLiteral("Marked ") + quoted(title) + QStringLiteral(" done.");
    // If nothing else was open the suggestion stays, possibly on this very entry, and the notice
    // then ends after "done."
    if (next && next->stem != marked.stem)
        marked.notice += QStringLiteral(" Up next: ") + quoted(next->title) + QLatin1Char('.');
    return marked;
}

// Writes to the settings directly and saves once, so listeners get a single changed(). setDone()
// would not do here, as it stamps today's date instead of the earlier one. The undone puzzle
// becomes the suggestion.
void HomeState::undo(const MarkedDone &marked) {
    if (marked.stars > 0)
        m_settings.ratings.insert(marked.stem, marked.stars);
    else
        m_settings.ratings.remove(marked.stem);
    if (marked.doneDate)
        m_settings.completed.insert(marked.stem, *marked.doneDate);
    else
        m_settings.completed.remove(marked.stem);
    m_settings.suggestion = marked.stem;
    save();
}

void HomeState::restart(const Entry &entry) {
    if (entry.key)
        Progress::clear(*entry.key, m_progressFolder);
    m_settings.completed.remove(entry.stem);
    // The summary in memory goes along with the saved progress, so the row reads as not started
    // without reading the summaries again.
    if (entry.key)
        m_summaries.remove(*entry.key);
    save();
}

QCoro::Task<QMap<QString, SolveSummary>> readSummaries(QString progressFolder) {
    // The folder is captured by value, so the worker does not depend on the coroutine's own
    // string. The task has a name for the reason given in scanLibrary().
    QCoro::Task<QMap<QString, SolveSummary>> reading =
        onWorker([progressFolder] { return Progress::summaries(progressFolder); });
    co_return co_await reading;
}

} // namespace wordlark

#include "moc_home_state.cpp"
