// Filtering a library of 10,000 puzzles on the home screen: the search (two
// words against title, author, notes and dates), the rating filter, and the
// same search shown through the list model and its view. The baseline is one
// plain pass over the same 10,000 lower-cased texts looking for one word.

#include "library/date_texts.h"
#include "library/home_state.h"
#include "library/ui/library_list.h"
#include "ratio_reporter.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace wordlark;

namespace {

constexpr int kEntries = 10000;

QList<Entry> generatedEntries() {
    static const char *const kWords[] = {"Morning", "Garden", "Winter", "Night",  "Kitchen", "Harbour",
                                         "Puzzle",  "Market", "Quiet",  "Summer", "River",   "Paper"};
    static const char *const kAuthors[] = {"Ann Lee", "Bob Stone", "Carla Mendes", "Dev Patel",
                                           "Eun-ji Park"};
    QList<Entry> entries;
    for (int i = 0; i < kEntries; ++i) {
        Entry entry;
        entry.stem = QStringLiteral("puzzle %1").arg(i);
        entry.title =
            QStringLiteral("%1 %2 no. %3")
                .arg(QString::fromLatin1(kWords[i % 12]), QString::fromLatin1(kWords[(i / 12) % 12]))
                .arg(i);
        entry.author = QString::fromLatin1(kAuthors[i % 5]);
        if (i % 7 == 0)
            entry.notes = QStringLiteral("A themed puzzle with a twist in the middle.");
        if (i % 10 != 0)
            entry.date = QDate(2024, 12, 31).addDays(-i);
        entry.key = QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0'));
        entry.puzPath = QStringLiteral("/library/") + entry.stem + QStringLiteral(".puz");
        entries.append(entry);
    }
    return entries;
}

struct Library {
    QTemporaryDir folder;
    Settings settings;
    HomeState state{settings, folder.filePath(QStringLiteral("progress"))};
    Library() {
        state.setEntries(generatedEntries(), {});
        for (int i = 0; i < kEntries; i += 3)
            settings.ratings.insert(QStringLiteral("puzzle %1").arg(i), 1 + i % 5);
        for (int i = 0; i < kEntries; i += 4)
            settings.completed.insert(QStringLiteral("puzzle %1").arg(i), QStringLiteral("2024-01-01"));
    }
};

Library &library() {
    static Library shared;
    return shared;
}

void BM_FilterBaseline(benchmark::State &state) {
    QStringList texts;
    for (const Entry &entry : library().state.entries())
        texts.append((entry.title + QLatin1Char(' ') + entry.author).toLower());
    const QString words[] = {QStringLiteral("garden"), QStringLiteral("winter")};
    int round = 0;
    for (auto _ : state) {
        const QString &word = words[round++ % 2];
        int found = 0;
        for (const QString &text : texts)
            found += text.contains(word) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

void BM_FilterSearch(benchmark::State &state) {
    HomeState &home = library().state;
    const QString searches[] = {QStringLiteral("garden lee"), QStringLiteral("tuesday 2024-03")};
    int round = 0;
    for (auto _ : state) {
        home.setSearch(searches[round++ % 2]);
        benchmark::DoNotOptimize(home.filtered().size());
    }
    home.setSearch({});
}

void BM_FilterRating(benchmark::State &state) {
    HomeState &home = library().state;
    int round = 0;
    for (auto _ : state) {
        home.setRatingFilter(round++ % 2 ? 3 : HomeState::kUnrated);
        benchmark::DoNotOptimize(home.filtered().size());
    }
    home.setRatingFilter(HomeState::kAnyRating);
}

void BM_FilterThroughList(benchmark::State &state) {
    HomeState &home = library().state;
    LibraryListModel model(home);
    LibraryListView view(&model, false);
    view.resize(1100, 700);
    view.show();
    QCoreApplication::processEvents();
    const QString searches[] = {QStringLiteral("garden"), QStringLiteral("")};
    int round = 0;
    for (auto _ : state) {
        home.setSearch(searches[round++ % 2]);
        view.repaint();
        benchmark::DoNotOptimize(model.rowCount());
    }
    home.setSearch({});
}

} // namespace

BENCHMARK(BM_FilterBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterThroughList)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return bench::runWithRatios(argc, argv,
                                {{"BM_FilterSearch", "BM_FilterBaseline"},
                                 {"BM_FilterRating", "BM_FilterBaseline"},
                                 {"BM_FilterThroughList", "BM_FilterBaseline"}});
}
