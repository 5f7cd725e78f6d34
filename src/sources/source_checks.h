#pragma once

#include "sources/source_fetcher.h"

#include <QObject>

#include <memory>
#include <optional>

namespace wordlark {

// The checks of the home screen's sources, one at a time: automatic ones at
// most every 3 hours, manual ones whenever asked. Screens watch it to show
// the check that runs, whoever started it.
class SourceChecks : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAutoSpacingSecs = 3 * 60 * 60;

    struct Request {
        QString libraryPath;
        StemTest finished;
        StemTest started;
        QSet<QString> knownKeys;
        bool automatic = false;
        std::optional<QString> only;
        std::function<void(const QString &)> status;
    };

    // The state stays alive while a check uses it, even past this object.
    SourceChecks(std::shared_ptr<SourcesState> state, FetchEnvironment environment,
                 QObject *parent = nullptr);

    bool running() const { return m_running; }
    // The source the running check is looking at, if any.
    const std::optional<QString> &checkingId() const { return m_checkingId; }
    // The running check's last progress text ("Checking …"), or empty.
    const QString &status() const { return m_status; }

    // Runs a check and sets lastAutoCheck to the moment it was asked for. An
    // empty report at once when no library is given, when a check already
    // runs, or when an automatic one comes within 3 hours of the last. A
    // failure to delete or save passes to the caller.
    QCoro::Task<SourcesReport> check(Request request);

signals:
    // A check started, moved to another source, reported progress or ended.
    void changed();

private:
    std::shared_ptr<SourcesState> m_state;
    FetchEnvironment m_environment;
    bool m_running = false;
    std::optional<QString> m_checkingId;
    QString m_status;
};

} // namespace wordlark
