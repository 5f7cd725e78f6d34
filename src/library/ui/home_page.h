#pragma once

#include "app/settings.h"
#include "app/ui/about_page.h"
#include "app/ui/navigator.h"
#include "base/clock.h"
#include "library/home_state.h"
#include "net/client_session.h"
#include "net/lan_overrides.h"
#include "puzzle/puz_file.h"
#include "render/ui/print_service.h"
#include "sources/source_fetcher.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace wordlark {

class DropOverlay;
class FilterBar;
class HomeHeader;
class LibraryListModel;
class LibraryListView;
class PageKeys;
class SourceChecks;
class SuggestionCard;
class SupportButton;

// The home screen: the library with its suggestion card, filters and list, in
// a wide or a compact layout, and everything done from there: choosing the
// library folder, scanning, opening a puzzle on the solver page, marking
// done, rating, restarting, deleting, printing and adding puzzles, and
// bringing new puzzles in from the puzzle sources.
class HomePage : public Page {
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 720;
    static constexpr int kScrollTopMs = 300;
    // Between the window's bottom-right corner and the support button's shadow.
    static constexpr int kSupportInset = 4;

    struct Options {
        Clock *clock = &systemClock();
        QString progressFolder = Settings::progressFolder();
        PrintService::ChoosePrinter choosePrinter = PrintService::showPrintDialog;
        // Joining and hosting: where the join dialog listens, how long joins
        // wait, and where the solver pages host.
        BrowserSettings browser = browserSettingsFromOverrides();
        RelayJoinEnvironment relay;
        LanTimings lan;
        HostEnvironment host = hostEnvironmentFromOverrides();
        // Where the checks of the puzzle sources fetch the catalog.
        QUrl catalog = QUrl(services::catalogUrl());
        AboutPage::Options about;
    };

    explicit HomePage(Settings &settings, QWidget *parent = nullptr);
    HomePage(Settings &settings, Options options, QWidget *parent = nullptr);
    ~HomePage() override;

    HomeState &state() { return *m_state; }
    SourcesState &sources() { return *m_sources; }
    SourceChecks &sourceChecks() { return *m_checks; }
    bool isCompact() const { return m_compact; }
    bool isPrinting() const { return m_printing; }
    bool isDragging() const;

    // Pieces of the layout in force, for tests and screenshots.
    HomeHeader *header() const;
    FilterBar *filters() const;
    SuggestionCard *card() const;
    LibraryListView *list() const;
    QWidget *body() const;
    QWidget *scanningView() const { return m_scanningView; }
    QWidget *emptyView() const { return m_emptyView; }
    QLabel *emptyText() const { return m_emptyText; }
    QPushButton *emptyButton() const { return m_emptyButton; }
    QLabel *noMatchLabel() const;
    QScrollArea *compactScroll() const { return m_compactScroll; }
    SupportButton *supportButton() const { return m_support; }

    // Actions.
    QCoro::Task<> start();
    QCoro::Task<> rescan();
    // Reads the solve summaries again (a solve has just ended).
    QCoro::Task<> reloadSummaries();
    // Opens the entry at that index of state().entries(), or the suggestion.
    void play(std::optional<int> entryIndex = std::nullopt);
    // Joins a shared game through the join dialog (at once with `code`) and
    // plays it on the solver page.
    QCoro::Task<> join(std::optional<QString> code = std::nullopt);
    // Joins the game of a pending invitation, when this screen is on top.
    void joinInvited();
    // Saves a puzzle received from a host under "Shared" and returns its path.
    // Throws on file-system errors.
    QString saveShared(const QByteArray &bytes, const QString &title) const;
    // False when there was nothing left to suggest.
    bool randomize(bool silent = false);
    void markDone();
    void restart(Entry entry);
    void remove(Entry entry);
    QCoro::Task<> print();
    void pickRange();
    void changeLibrary();
    void pickFiles();
    void addFiles(QStringList paths);
    // Checks the puzzle sources (automatic ones at most every 3 hours), then
    // rescans when puzzles came or went. Failures pass to the caller.
    QCoro::Task<SourcesReport> checkSources(bool automatic = false,
                                            std::optional<QString> only = std::nullopt,
                                            std::function<void(const QString &)> status = {});
    // Opens the sources page; when it closes with changes, checks every source.
    void openSources();
    // Opens the about page.
    void about();
    // The popup of a row, opened at `globalPos`.
    QMenu *openRowMenu(int entryIndex, const QPoint &globalPos);
    // The entry's parsed puzzle, read once; nullptr for a PDF-only or unreadable one.
    const PuzFile *puzFor(const Entry &entry);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void build();
    QWidget *buildWide();
    QWidget *buildCompact();
    void openSolver(const Entry &entry, const PuzFile &puzzle, std::unique_ptr<ClientSession> joined);
    std::optional<Entry> entryWithKey(const QString &key) const;
    void connectCard(SuggestionCard *card);
    void connectFilters(FilterBar *filters);
    void connectList(LibraryListView *list);
    void refresh();
    void updateLayout();
    void scrollToTop();
    bool _onKey(QKeyEvent *event);
    std::optional<QString> _askLibrary(bool firstRun);
    QCoro::Task<> _rescanAndSuggest();
    // A check whose failure changes nothing on screen.
    QCoro::Task<> checkSourcesQuietly(bool automatic);
    void notice(const QString &text);
    bool hasLibrary() const { return m_settings.libraryPath.has_value(); }

    Settings &m_settings;
    Options m_options;
    std::unique_ptr<HomeState> m_state;
    std::shared_ptr<SourcesState> m_sources;
    SourceChecks *m_checks;
    // The sources page closed with changes while a check ran: check again after it.
    bool m_recheck = false;
    QHash<QString, std::optional<PuzFile>> m_puzzles;
    bool m_compact = false;
    bool m_started = false;
    bool m_printing = false;
    int m_scanGeneration = 0;

    QStackedWidget *m_headers;
    HomeHeader *m_wideHeader;
    HomeHeader *m_compactHeader;
    QStackedWidget *m_body;
    QWidget *m_scanningView;
    QWidget *m_emptyView;
    QLabel *m_emptyText;
    QPushButton *m_emptyButton;
    QWidget *m_wide;
    QWidget *m_compactView;
    QScrollArea *m_compactScroll;
    LibraryListModel *m_model;
    SuggestionCard *m_wideCard;
    SuggestionCard *m_compactCard;
    FilterBar *m_wideFilters;
    FilterBar *m_compactFilters;
    LibraryListView *m_wideList;
    LibraryListView *m_compactList;
    QStackedWidget *m_wideListStack;
    QLabel *m_wideNoMatch;
    QLabel *m_compactNoMatch;
    SupportButton *m_support;
    DropOverlay *m_drop;
    QVariantAnimation *m_scrollAnimation;
    PageKeys *m_keys = nullptr;
};

} // namespace wordlark
