/*
 * Offers a fixed list of clean-up rules and finds them by their stored code. The code text is the
 * rule's whole content: the numbers are read out of it on request, and nothing is deleted here.
 */
#include "sources/retention.h"

namespace wordlark {

const QList<Retention> &Retention::all() {
    static const QList<Retention> rules{
        {QStringLiteral("all"), QStringLiteral("Keep all")},
        {QStringLiteral("newest:10"), QStringLiteral("Keep the newest 10")},
        {QStringLiteral("newest:30"), QStringLiteral("Keep the newest 30")},
        {QStringLiteral("newest:100"), QStringLiteral("Keep the newest 100")},
        {QStringLiteral("days:7"), QStringLiteral("Delete after a week")},
        {QStringLiteral("days:30"), QStringLiteral("Delete after a month")},
        {QStringLiteral("days:90"), QStringLiteral("Delete after 3 months")},
        {QStringLiteral("finished"), QStringLiteral("Delete when finished")},
    };
    return rules;
}

Retention Retention::parse(const QString &code) {
    for (const Retention &rule : all()) {
        if (rule.m_keep == code)
            return rule;
    }
    // An unknown code must never delete anything, so "Keep all" has to stay first in the list.
    return all().first();
}

int Retention::newestCount() const {
    // "newest:30" without its 7-character prefix gives 30.
    return m_keep.startsWith(QLatin1String("newest:")) ? m_keep.mid(7).toInt() : 0;
}

int Retention::days() const {
    return m_keep.startsWith(QLatin1String("days:")) ? m_keep.mid(5).toInt() : 0;
}

} // namespace wordlark
