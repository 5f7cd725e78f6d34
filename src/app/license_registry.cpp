#include "app/license_registry.h"

namespace wordlark {

namespace {

QList<LicenseNotice> &registry() {
    static QList<LicenseNotice> notices;
    return notices;
}

} // namespace

void LicenseRegistry::add(const QString &package, const QString &text) {
    registry().append({package, text});
}

QList<LicenseNotice> LicenseRegistry::notices() {
    return registry();
}

void registerNameFilterNotice() {
    LicenseRegistry::add(
        QStringLiteral("Name filter word list"),
        QStringLiteral(
            "The player-name filter uses words from the English \u201CList of Dirty, Naughty, Obscene, "
            "and Otherwise Bad Words\u201D by the LDNOOBW project and its contributors "
            "(https://github.com/LDNOOBW/List-of-Dirty-Naughty-Obscene-and-Otherwise-Bad-Words), "
            "licensed under the Creative Commons Attribution 4.0 International licence "
            "(https://creativecommons.org/licenses/by/4.0/). WORDLARK lowercased the entries and "
            "kept only their letters."));
}

} // namespace wordlark
