#pragma once

#include "app/ui/dialog_frame.h"
#include "cast/caster.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wordlark {

class BusyIndicator;
class CastTargetCard;
class SegmentedChoice;

// "Show on a TV": a code for any TV's web browser, or a Chromecast picked
// from a list; while casting, the view and "Stop casting".
class CastDialog : public DialogFrame {
    Q_OBJECT
public:
    struct Options {
        QString view; // "party" or "mirror"
        bool streamerMode = false;
        QString tvPageUrl; // the page a TV's browser opens
        // The room code for a browser screen. Failures are UserError sentences.
        std::function<QCoro::Task<QString>()> getCode;
        // Casts to the target; closes the dialog when done.
        std::function<QCoro::Task<>(CastTarget)> pick;
        std::function<void(QString)> changeView;
        std::function<void()> stop;
    };

    CastDialog(QWidget *parent, Caster &caster, Options options);

    // Shows the dialog until it closes.
    static void ask(QWidget *parent, Caster &caster, Options options);

    QCoro::Task<> search();
    QCoro::Task<> fetchCode();
    QCoro::Task<> pickTarget(CastTarget target);
    void chooseView(const QString &view);

    // State and pieces, for tests and screenshots.
    bool connectedForm() const;
    QString errorText() const;
    bool fetching() const { return m_fetching; }
    bool peeking() const { return m_peeking; }
    std::optional<QString> code() const { return m_code; }
    QString view() const { return m_view; }
    QList<CastTargetCard *> targetCards() const;
    QLabel *linkLine() const { return m_linkLine; }
    QLabel *codeLine() const { return m_codeLine; }
    QLabel *addressLine() const { return m_addressLine; }
    QLabel *pickLine() const { return m_pickLine; }
    QPushButton *getCodeButton() const { return m_getCode; }
    BusyIndicator *codeSpinner() const { return m_codeSpinner; }
    QPushButton *peekButton() const { return m_peek; }
    SegmentedChoice *viewChoice() const { return m_viewChoice; }
    QLabel *viewLine() const { return m_viewLine; }
    QLabel *emptyLine() const { return m_emptyLine; }
    BusyIndicator *searchSpinner() const { return m_searchSpinner; }
    QPushButton *searchAgainButton() const { return m_searchAgain; }

private:
    void refresh();
    void refreshLinkBox();
    void refreshTargets();
    void setPeeking(bool peeking);
    void showError(const std::optional<QString> &text);

    QPointer<Caster> m_caster;
    Options m_options;
    std::optional<CastTarget> m_connecting;
    std::optional<QString> m_error;
    std::optional<QString> m_code;
    bool m_fetching = false;
    bool m_peeking = false;
    QString m_view;

    QLabel *m_browserLabel;
    QFrame *m_linkBox;
    QLabel *m_linkLine;
    QWidget *m_codeBox;
    QLabel *m_openLabel;
    QLabel *m_addressLine;
    QLabel *m_enterLabel;
    QLabel *m_codeLine;
    QLabel *m_pickLine;
    QPushButton *m_getCode;
    BusyIndicator *m_codeSpinner;
    QPushButton *m_peek;
    QLabel *m_castLabel;
    SegmentedChoice *m_viewChoice;
    QLabel *m_viewLine;
    QWidget *m_targets;
    QVBoxLayout *m_targetsColumn;
    QWidget *m_emptyBox;
    BusyIndicator *m_searchSpinner;
    QLabel *m_emptyLine;
    QLabel *m_errorLine;
    QPushButton *m_searchAgain;
    QPushButton *m_cancel;
    QPushButton *m_stopCasting;
    QPushButton *m_done;
};

} // namespace wordlark
