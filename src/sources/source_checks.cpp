/*
 * Guards and reports one run of checkSources at a time. Progress goes through a single helper that
 * changes this object and emits changed(), and does nothing once the object is gone, so the
 * coroutine can outlive it.
 */
#include "sources/source_checks.h"

#include <QPointer>

namespace wordlark {

SourceChecks::SourceChecks(std::shared_ptr<SourcesState> state, FetchEnvironment environment, QObject *parent)
    : QObject(parent), m_state(std::move(state)), m_environment(std::move(environment)) {}

QCoro::Task<SourcesReport> SourceChecks::check(Request request) {
    const QDateTime asked = m_environment.now();
    if (request.libraryPath.isEmpty() || m_running)
        co_return SourcesReport{};
    const std::optional<QDateTime> &last = m_state->lastAutoCheck;
    // With 2 h 59 min since the last check this returns; at exactly 3 hours it goes on. A last
    // check that lies in the future, after the clock was set back, doesn't block.
    if (request.automatic && last && *last <= asked && last->secsTo(asked) < kAutoSpacingSecs)
        co_return SourcesReport{};

    // The frame keeps the state; this object may go while the check runs.
    const std::shared_ptr<SourcesState> state = m_state;
    QPointer<SourceChecks> self(this);
    const auto update = [self](const std::function<void(SourceChecks &)> &change) {
        if (!self)
            return;
        change(*self);
        emit self->changed();
    };
    FetchEnvironment environment = m_environment;
    environment.sourceStarted = [update](const PuzzleSource &source) {
        update([&](SourceChecks &checks) { checks.m_checkingId = source.id; });
    };
    const auto status = [update, tell = request.status](const QString &text) {
        update([&](SourceChecks &checks) { checks.m_status = text; });
        if (tell)
            tell(text);
    };
    const auto finish = [update] {
        update([](SourceChecks &checks) {
            checks.m_running = false;
            checks.m_checkingId.reset();
            checks.m_status.clear();
        });
    };
    // Set before the first co_await, so a second call made while this one waits is turned away.
    update([](SourceChecks &checks) { checks.m_running = true; });

    SourcesReport report;
    try {
        QCoro::Task<SourcesReport> run =
            checkSources(request.libraryPath, state.get(), request.finished, request.started,
                         request.knownKeys, status, request.only, environment);
        report = co_await run;
        // Reached only when the run succeeds; after a failure the next automatic check isn't held
        // back by this one.
        state->lastAutoCheck = asked;
        environment.save(*state);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    co_return report;
}

} // namespace wordlark

#include "moc_source_checks.cpp"
