#pragma once

#include "app/settings.h"
#include "base/clock.h"
#include "game/progress.h"
#include "library/entry.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <optional>

namespace wordlark {

// The date filter: both days included.
struct DayRange {
    QDate first;
    QDate last;
    bool operator==(const DayRange &) const = default;
};

// What marking a puzzle done changed, so that it can be undone.
struct MarkedDone {
    QString stem;
    int stars = 0;                   // the rating before
    std::optional<QString> doneDate; // the completion date before, when it was done
    QString notice;                  // "Marked “…” done." with what comes up next
};

// The home screen's state without any widget: the library's entries, their
// progress summaries, the filters and the suggestion, and the changes the
// screen makes to the settings (each saved at once). Screens listen to
// changed() and ask it for texts.
class HomeState : public QObject {
    Q_OBJECT
public:
    // Rating filter values besides 1..5 ("that many stars or more").
    static constexpr int kAnyRating = 0;
    static constexpr int kUnrated = -1;

    explicit HomeState(Settings &settings, QString progressFolder = Settings::progressFolder(),
                       Clock &clock = systemClock(), QObject *parent = nullptr);

    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }
    const QString &progressFolder() const { return m_progressFolder; }

    // The library.
    const QList<Entry> &entries() const { return m_entries; }
    // Replaces the whole list and its solve summaries (a finished scan).
    void setEntries(QList<Entry> entries, QMap<QString, SolveSummary> summaries);
    // The index of the entry of that stem, or -1.
    int indexOf(const QString &stem) const;
    bool scanning() const { return m_scanning; }
    void setScanning(bool scanning);

    // Solve summaries by puzzle key (read off the window's thread, see readSummaries).
    void setSummaries(QMap<QString, SolveSummary> summaries);

    // Filters.
    const QString &search() const { return m_search; }
    void setSearch(const QString &text);
    const std::optional<DayRange> &dateRange() const { return m_dateRange; }
    void setDateRange(std::optional<DayRange> range);
    int ratingFilter() const { return m_ratingFilter; }
    void setRatingFilter(int filter);
    bool hideCompleted() const { return m_settings.hideCompleted; }
    void setHideCompleted(bool hide);

    // Derived values.
    // The suggested entry (filters do not matter), or nullptr.
    const Entry *current() const;
    bool isCurrent(const Entry &entry) const;
    bool isDone(const Entry &entry) const { return m_settings.completed.contains(entry.stem); }
    int stars(const Entry &entry) const { return m_settings.ratings.value(entry.stem, 0); }
    double progressOf(const Entry &entry) const;
    int secondsOf(const Entry &entry) const;
    // The keys of every entry that has one.
    QSet<QString> knownKeys() const;
    // Indices into entries() of the entries that pass the filters, in list order.
    const QList<int> &filtered() const;
    // "45% · 12:07", "12:07" or "".
    QString status(const Entry &entry) const;
    int doneCount() const;
    // "12 puzzles · 3 done", or "No puzzles yet".
    QString countText() const;
    // "12 shown".
    QString shownText() const;
    // "Any date", or "Mar 1, 2024 – Mar 9, 2024".
    QString dateLabel() const;
    // "Any rating", "Unrated" or "3★ & up".
    QString ratingLabel() const;
    static QString ratingLabel(int filter);
    // The earliest and latest dates of the entries, when any has one.
    std::optional<DayRange> dateSpan() const;
    // Whether restarting the entry means anything.
    bool restartOffered(const Entry &entry) const;
    // "“Title”", or "this puzzle" without a title.
    static QString label(const Entry &entry);
    // What a screen reader says of a row: title, author, date, state and rating.
    QString spokenRow(const Entry &entry) const;

    // Changes, saved at once.
    void setSuggestion(const Entry &entry);
    void clearSuggestion();
    void setDone(const Entry &entry, bool done);
    void setStars(const Entry &entry, int stars);
    // Picks another unfinished entry, preferring those shown. False when there
    // is none to pick; the suggestion then stays.
    bool randomize();
    // Rates the entry and marks it done, then suggests another.
    MarkedDone markDone(const Entry &entry, int stars);
    void undo(const MarkedDone &marked);
    // Clears the entry's saved progress and its done mark; the rating stays.
    void restart(const Entry &entry);

signals:
    void changed();
    // The settings could not be written; the change stays in memory.
    void saveFailed(const QString &message);

private:
    void save();
    void touch();
    bool passes(int index) const;
    const SolveSummary *summaryOf(const Entry &entry) const;

    Settings &m_settings;
    QString m_progressFolder;
    Clock &m_clock;
    QList<Entry> m_entries;
    QStringList m_haystacks; // lower-cased search text of each entry
    QMap<QString, SolveSummary> m_summaries;
    bool m_scanning = true;
    QString m_search;
    QStringList m_words;
    std::optional<DayRange> m_dateRange;
    int m_ratingFilter = kAnyRating;
    mutable QList<int> m_filtered;
    mutable bool m_filteredValid = false;
    QRandomGenerator m_random;
};

// Reads every progress file's summary off the window's thread.
QCoro::Task<QMap<QString, SolveSummary>> readSummaries(QString progressFolder);

} // namespace wordlark
