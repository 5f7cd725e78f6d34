#pragma once

#include <QList>
#include <QString>

namespace wordlark {

// A rule that clears a source's old downloads away.
class Retention {
public:
    // The rule whose code equals `code` exactly, else "all".
    static Retention parse(const QString &code);
    // Every rule, in the order offered to the user.
    static const QList<Retention> &all();

    const QString &keep() const { return m_keep; }
    const QString &label() const { return m_label; }

    // "newest:N" gives N; otherwise 0.
    int newestCount() const;
    // "days:N" gives N; otherwise 0.
    int days() const;
    bool whenFinished() const { return m_keep == QLatin1String("finished"); }

    bool operator==(const Retention &other) const { return m_keep == other.m_keep; }

private:
    Retention(QString keep, QString label) : m_keep(std::move(keep)), m_label(std::move(label)) {}

    QString m_keep;
    QString m_label;
};

} // namespace wordlark
