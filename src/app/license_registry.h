#pragma once

#include <QList>
#include <QString>

namespace wordlark {

struct LicenseNotice {
    QString package;
    QString text;
};

// The program's licence notices, shown on the licences page.
class LicenseRegistry {
public:
    static void add(const QString &package, const QString &text);
    static QList<LicenseNotice> notices();
};

// The licences of WORDLARK itself and of the libraries and fonts built into it.
QList<LicenseNotice> bundledNotices();

// Registers the notice of the word list behind the player-name filter.
void registerNameFilterNotice();

} // namespace wordlark
