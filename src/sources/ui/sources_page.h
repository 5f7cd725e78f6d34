#pragma once

#include "app/ui/navigator.h"
#include "base/clock.h"
#include "base/service_addresses.h"
#include "sources/source_fetcher.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wordlark {

class PageBar;
class SourceCard;
class SourceChecks;

// The puzzle sources: a card for each catalog source and custom feed, with
// their switches, retention rules and checks, and adding a feed. When it
// closes, changed() tells whether the sources need a check.
class SourcesPage : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 680;

    // Runs the home screen's check of one source, passing progress texts on.
    using CheckAction =
        std::function<QCoro::Task<SourcesReport>(std::function<void(const QString &)> status, QString id)>;

    struct Context {
        std::shared_ptr<SourcesState> state;
        QString libraryPath;
        std::function<void()> rescan;
        CheckAction check;
        // The running check, whoever started it.
        QPointer<SourceChecks> checks;
        const Clock *clock = &systemClock();
        QString feedsPage = services::feedsPageUrl();
    };

    explicit SourcesPage(Context context, QWidget *parent = nullptr);
    ~SourcesPage() override;

    bool changed() const { return m_changed; }
    // The line at the top: this page's own status, or the progress of a
    // check started elsewhere.
    QString statusText() const;
    // The source being checked from this page, if any.
    const std::optional<QString> &checkingId() const { return m_checkingId; }

    // Pieces, for tests and screenshots.
    PageBar *bar() const { return m_bar; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QList<QLabel *> headings() const { return m_headings; }
    // The cards in the order shown.
    QList<SourceCard *> cards() const;
    SourceCard *card(const QString &id) const { return m_cards.value(id); }
    QPushButton *addFeedButton() const { return m_addFeed; }
    QPushButton *makeFeedButton() const { return m_makeFeed; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Actions.
    QCoro::Task<> check(QString id);
    QCoro::Task<> addFeed();
    void deleteAll(const QString &id);
    void removeFeed(const QString &id);
    void browse(const QString &id);

private:
    void build();
    void rebuildCards();
    void refresh();
    bool checkRunning() const;
    std::optional<QString> shownCheckingId() const;
    std::optional<PuzzleSource> sourceOf(const QString &id) const;
    // Runs a change made on the page and saves it.
    void change(const std::function<void(SourcesState &)> &edit);
    bool save();
    void setStatus(const QString &text);

    Context m_context;
    bool m_changed = false;
    QString m_status;
    std::optional<QString> m_checkingId;
    QStringList m_shownIds;

    PageBar *m_bar;
    QScrollArea *m_scroll;
    QLabel *m_statusLabel;
    QList<QLabel *> m_headings;
    QList<QVBoxLayout *> m_groups;
    QHash<QString, SourceCard *> m_cards;
    QPushButton *m_addFeed;
    QPushButton *m_makeFeed;
};

} // namespace wordlark
