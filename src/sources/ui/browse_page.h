#pragma once

#include "app/ui/navigator.h"
#include "base/clock.h"
#include "sources/feed_reader.h"
#include "sources/sources_state.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace wordlark {

class BusyIndicator;
class PageBar;

// One item of a feed on the browse page: title, date, and "Get" or "In library".
class FeedItemCard : public QFrame {
    Q_OBJECT
public:
    FeedItemCard(const FeedItem &item, QWidget *parent = nullptr);

    void showState(bool downloading, bool inLibrary);

    QLabel *titleLabel() const { return m_title; }
    QLabel *dateLabel() const { return m_date; }
    QPushButton *getButton() const { return m_get; }
    QWidget *inLibraryMark() const { return m_inLibrary; }
    BusyIndicator *busyIndicator() const { return m_busy; }

signals:
    void get();

private:
    void recolor();

    QLabel *m_title;
    QLabel *m_date;
    QPushButton *m_get;
    QWidget *m_inLibrary;
    QLabel *m_inLibraryIcon;
    QLabel *m_inLibraryText;
    BusyIndicator *m_busy;
};

// The items of one feed, so that single puzzles can be fetched by hand.
class BrowsePage : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;

    struct Context {
        PuzzleSource source;
        std::shared_ptr<SourcesState> state;
        QString libraryPath;
        // After a puzzle was saved: save the sources and rescan the library.
        std::function<void()> added;
        const Clock *clock = &systemClock();
    };

    explicit BrowsePage(Context context, QWidget *parent = nullptr);
    ~BrowsePage() override;

    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }
    const QList<FeedItem> &items() const { return m_items; }
    bool isDownloading(int index) const { return m_downloading.contains(index); }

    PageBar *bar() const { return m_bar; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *errorLabel() const { return m_errorLabel; }
    BusyIndicator *loadingIndicator() const { return m_loadingIndicator; }
    // One card per item, in feed order; hidden ones do not match the search.
    const QList<FeedItemCard *> &itemCards() const { return m_cards; }

    // Saves the puzzle of the item at `index` into the library.
    QCoro::Task<> get(int index);

private:
    QCoro::Task<> load();
    void showItems();
    void refreshItems();
    void filter(const QString &search);

    Context m_context;
    bool m_loading = true;
    QString m_error;
    QList<FeedItem> m_items;
    QSet<QString> m_inLibrary;
    QSet<int> m_downloading;

    PageBar *m_bar;
    QStackedWidget *m_body;
    BusyIndicator *m_loadingIndicator;
    QLabel *m_errorLabel;
    QWidget *m_listView;
    QLineEdit *m_search;
    QVBoxLayout *m_list;
    QList<FeedItemCard *> m_cards;
};

} // namespace wordlark
