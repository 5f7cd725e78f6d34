#pragma once

#include "app/settings.h"
#include "base/json.h"
#include "cast/caster.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace wordlark {

class SolverSharing;

// The two ways a TV draws the game, as stored in the castView setting.
namespace cast_views {
inline const QString party = QStringLiteral("party");
inline const QString mirror = QStringLiteral("mirror");
} // namespace cast_views

// What the receiver application is told: which room to watch, and how to draw it.
Json watchMessage(const QString &code, const QString &relay, const QString &view);
Json viewMessage(const QString &view);

// The solver page's TV: casts its game to a receiver, or hands out the room
// code a TV's web browser enters. A page that hosts nothing hosts for the TV
// alone, and stops when the TV is let go.
class TvSharing : public QObject {
    Q_OBJECT
public:
    using CasterFactory = std::function<std::unique_ptr<Caster>()>;

    TvSharing(Settings &settings, SolverSharing &sharing, CasterFactory makeCaster,
              QObject *parent = nullptr);
    ~TvSharing() override;

    // Made at first use.
    Caster &caster();
    // The TV being cast to.
    std::optional<QString> tvName() const;

    // The cast dialog's operations. Failures are UserError sentences, or
    // other exceptions the dialog reports as they are.
    QCoro::Task<> connectTo(CastTarget target);
    void changeView(QString view);
    void disconnectTv();
    QCoro::Task<QString> codeForScreen();

    // Tells the TV which game to watch: again whenever the host changed.
    QCoro::Task<> sendToTv();
    // The page closes: the cast ends without a word.
    void close();

signals:
    void changed();
    void notice(const QString &text);

private:
    void _castEnded();
    QCoro::Task<> resendAfterModeChange();
    bool tvOnlyHost() const;

    Settings &m_settings;
    QPointer<SolverSharing> m_sharing;
    CasterFactory m_makeCaster;
    std::unique_ptr<Caster> m_caster;
    bool m_closed = false;
};

} // namespace wordlark
