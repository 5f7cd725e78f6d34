#pragma once

#include "app/purchase_service.h"
#include "app/store.h"
#include "app/store_listing.h"
#include "app/supporters.h"
#include "app/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace wordlark {

class TipJar;

// WORDLARK is free: who makes it, how to support it (Patreon and Ko-fi, or
// tips in the Google Play build), who supports it, a store review where the
// build has a listing, and links to the site, the rules, problem reports and
// the licence notices.
class AboutPage : public Page {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    struct Options {
        Store store = currentStore();
        QUrl supportersUrl = QUrl(services::supportersUrl());
        // Only the play build sells tips; nullptr where the platform has no store.
        PurchaseService *purchases = platformPurchaseService();
    };

    explicit AboutPage(QWidget *parent = nullptr);
    explicit AboutPage(Options options, QWidget *parent = nullptr);
    ~AboutPage() override;

    TipJar *tipJar() const { return m_tipJar; }
    bool supportersLoading() const { return m_loadingSupporters; }
    // The tier names and supporter names on screen, in order.
    QList<SupporterTier> shownSupporters() const { return m_shown; }
    QLabel *supportersHeading() const { return m_supportersHeading; }
    QLabel *noSupportersText() const { return m_noSupporters; }
    QPushButton *reviewButton() const { return m_review; }
    // The buttons inside the support box, in order.
    QList<QPushButton *> supportButtons() const;
    QLabel *tipMessage() const { return m_tipMessage; }
    QWidget *tipLoadingIndicator() const { return m_tipLoading; }

    // Opens the listing's store application, else its web page.
    QCoro::Task<> rate(StoreListing listing);

signals:
    void supportersLoaded();

private:
    QCoro::Task<> loadSupporters();
    void showSupporters(const QList<SupporterTier> &tiers);
    void showSupportButtons();
    QWidget *buildHeader();
    QWidget *buildSupportBox();
    QWidget *buildLinks();
    void openLicenses();
    void restyle();

    Options m_options;
    TipJar *m_tipJar = nullptr;
    bool m_loadingSupporters = true;
    QList<SupporterTier> m_shown;

    QList<QLabel *> m_headings;
    QList<QLabel *> m_mutedLabels;
    QLabel *m_maker = nullptr;
    QWidget *m_supportButtonBox = nullptr;
    QWidget *m_tipLoading = nullptr;
    QLabel *m_tipMessage = nullptr;
    QLabel *m_supportersHeading = nullptr;
    QProgressBar *m_supportersProgress = nullptr;
    QWidget *m_supportersBox = nullptr;
    QVBoxLayout *m_supportersLayout = nullptr;
    QLabel *m_noSupporters = nullptr;
    QPushButton *m_review = nullptr;
};

} // namespace wordlark
