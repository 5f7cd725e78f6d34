/*
 * Ties the page's hosted game to a TV. connectTo() connects the caster, then sendToTv() gets a
 * room code and sends it with the relay and view; codeForScreen() returns a code to type in
 * instead. Both paths start hosting when no session runs. This object or the sharing can go away
 * while a coroutine waits, so self, m_closed and the pointers are checked again after resuming.
 */
#include "cast/tv_sharing.h"

#include "base/errors.h"
#include "net/host_session.h"
#include "net/solver_sharing.h"
#include "net/wire.h"

namespace wordlark {

namespace {

const QString kNoHostForCast = QStringLiteral("Could not share this puzzle with the TV.");
const QString kNoHostForCode = QStringLiteral("Could not share this puzzle with a TV.");

} // namespace

Json watchMessage(const QString &code, const QString &relay, const QString &view) {
    return Json{{"t", "watch"}, {"code", toStd(code)}, {"relay", toStd(relay)}, {"view", toStd(view)}};
}

Json viewMessage(const QString &view) {
    return Json{{"t", "view"}, {"view", toStd(view)}};
}

TvSharing::TvSharing(Settings &settings, SolverSharing &sharing, CasterFactory makeCaster, QObject *parent)
    : QObject(parent), m_settings(settings), m_sharing(&sharing), m_makeCaster(std::move(makeCaster)) {
    // Nothing awaits the returned task, so resendAfterModeChange() has to turn failures into
    // notices itself.
    connect(&sharing, &SolverSharing::modeChanged, this, [this] { resendAfterModeChange(); });
}

TvSharing::~TvSharing() {
    close();
}

Caster &TvSharing::caster() {
    if (!m_caster) {
        m_caster = m_makeCaster ? m_makeCaster() : Caster::create();
        m_caster->setOnEnded([this] { _castEnded(); });
        connect(m_caster.get(), &Caster::changed, this, &TvSharing::changed);
    }
    return *m_caster;
}

std::optional<QString> TvSharing::tvName() const {
    if (m_caster && m_caster->connected())
        return m_caster->connected()->name;
    return std::nullopt;
}

// A host that is neither global nor on the LAN serves the TV alone. disconnectTv() ends such a
// session and leaves a shared one running.
bool TvSharing::tvOnlyHost() const {
    const HostSession *host = m_sharing ? m_sharing->host() : nullptr;
    return host && !host->global() && !host->lan();
}

QCoro::Task<> TvSharing::sendToTv() {
    const QPointer<TvSharing> self(this);
    if (m_closed || !m_sharing)
        co_return;
    if (!m_sharing->session())
        co_await m_sharing->startHosting(false, false);
    if (!self || m_closed || !m_sharing)
        co_return;
    const QPointer<HostSession> host = m_sharing->host();
    // A session can exist without this page being its host, and then there is no room code to
    // give.
    if (!host)
        throw UserError(kNoHostForCast);
    const QString code = co_await host->castCode();
    if (!self || m_closed || !m_caster)
        co_return;
    m_caster->send(watchMessage(code, relayUrl(), m_settings.castView));
}

QCoro::Task<> TvSharing::connectTo(CastTarget target) {
    const QPointer<TvSharing> self(this);
    if (m_closed)
        co_return;
    co_await caster().connect(target);
    if (!self || m_closed)
        co_return;
    try {
        co_await sendToTv();
    } catch (...) {
        // A TV that connected but got no game is let go again, and the rethrow carries the reason
        // to the dialog.
        if (self && m_caster)
            m_caster->disconnect();
        throw;
    }
    if (self)
        emit changed();
}

void TvSharing::changeView(QString view) {
    // Stored before sending, because sendToTv() reads the view from the settings when it next
    // tells the TV what to watch.
    m_settings.castView = view;
    try {
        m_settings.save();
    } catch (const std::exception &) {
        // Kept for this run; the next save writes it.
    }
    if (m_caster && m_caster->connected())
        m_caster->send(viewMessage(view));
    emit changed();
}

void TvSharing::disconnectTv() {
    if (m_caster)
        m_caster->disconnect();
    if (tvOnlyHost())
        m_sharing->endSession();
    emit changed();
}

QCoro::Task<QString> TvSharing::codeForScreen() {
    const QPointer<TvSharing> self(this);
    if (m_closed || !m_sharing)
        throw UserError(kNoHostForCode);
    if (!m_sharing->session())
        co_await m_sharing->startHosting(false, false);
    // Throws where sendToTv() returns quietly, since this caller waits for a code and there is
    // none to return.
    if (!self || m_closed || !m_sharing)
        throw UserError(kNoHostForCode);
    const QPointer<HostSession> host = m_sharing->host();
    if (!host)
        throw UserError(kNoHostForCode);
    // Hosting may just have begun, so listeners hear of it before the wait for the code.
    emit changed();
    co_return co_await host->castCode();
}

QCoro::Task<> TvSharing::resendAfterModeChange() {
    if (m_closed || !m_caster || !m_caster->connected())
        co_return;
    const QPointer<TvSharing> self(this);
    try {
        co_await sendToTv();
    } catch (const UserError &error) {
        if (self && !m_closed)
            emit notice(error.message());
    } catch (const std::exception &) {
        if (self && !m_closed)
            emit notice(kNoHostForCast);
    }
}

void TvSharing::_castEnded() {
    if (m_closed)
        return;
    emit changed();
    emit notice(QStringLiteral("Casting stopped."));
}

void TvSharing::close() {
    if (m_closed)
        return;
    // Set before the disconnect, so that _castEnded() and coroutines that resume later stop
    // without a notice.
    m_closed = true;
    if (m_caster) {
        m_caster->setOnEnded(nullptr);
        m_caster->disconnect();
        m_caster->dispose();
    }
}

} // namespace wordlark

#include "moc_tv_sharing.cpp"
