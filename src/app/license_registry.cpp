/*
 * Keeps one process-wide list of licence notices and supplies the texts for it. Notices pile up
 * through add() in call order, and notices() hands back a copy. bundledNotices() only builds and
 * returns its list, so a caller that wants those entries in the registry has to add them, while
 * registerNameFilterNotice() adds its own entry directly.
 */
#include "app/license_registry.h"

namespace wordlark {

namespace {

// The list is created on the first call, so code that runs during the static initialisation of
// another source file can already add to it.
QList<LicenseNotice> &registry() {
    static QList<LicenseNotice> notices;
    return notices;
}

} // namespace

// Appends without looking for an equal entry, so registering the same package twice lists it
// twice.
void LicenseRegistry::add(const QString &package, const QString &text) {
    registry().append({package, text});
}

// The result is a separate value: a later add() does not change a list that a caller already
// holds.
QList<LicenseNotice> LicenseRegistry::notices() {
    return registry();
}

QList<LicenseNotice> bundledNotices() {
    // The literals are decoded as UTF-8 because one of them holds an accented letter.
    auto notice = [](const char *package, const char *text) {
        return LicenseNotice{QString::fromUtf8(package), QString::fromUtf8(text)};
    };
    return {
        notice("WORDLARK",
               "WORDLARK is free software: you can redistribute it and/or modify it under the terms "
               "of the GNU General Public License as published by the Free Software Foundation, "
               "either version 3 of the License, or (at your option) any later version. It is "
               "distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without "
               "even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. "
               "See https://www.gnu.org/licenses/gpl-3.0.html."),
        notice("Qt", "Qt 6 by The Qt Company Ltd. and other contributors, used under the GNU Lesser General "
                     "Public License, version 3 (https://www.gnu.org/licenses/lgpl-3.0.html)."),
        notice("QCoro", "QCoro by Daniel Vrátil and contributors, under the MIT License "
                        "(https://opensource.org/license/mit)."),
        notice("JSON for Modern C++", "nlohmann/json by Niels Lohmann, under the MIT License "
                                      "(https://opensource.org/license/mit)."),
        notice("OpenSSL", "OpenSSL by the OpenSSL Project Authors, under the Apache License 2.0 "
                          "(https://www.apache.org/licenses/LICENSE-2.0)."),
        notice("zlib", "zlib by Jean-loup Gailly and Mark Adler, under the zlib License "
                       "(https://zlib.net/zlib_license.html)."),
        notice("Poppler",
               "Poppler by the Poppler developers, under the GNU General Public License, version 2 or "
               "later (https://www.gnu.org/licenses/old-licenses/gpl-2.0.html)."),
        notice("Roboto Condensed", "The Roboto Condensed fonts by Christian Robertson and Google, under the "
                                   "Apache License 2.0 (https://www.apache.org/licenses/LICENSE-2.0)."),
        notice("Material Icons", "The Material Icons font by Google, under the Apache License 2.0 "
                                 "(https://www.apache.org/licenses/LICENSE-2.0)."),
    };
}

// Creative Commons Attribution asks that changes be indicated, which the last sentence of the text
// does. Keep it in step with how the word list is really processed.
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
