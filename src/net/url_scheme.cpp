/*
 * Writes the four registry values through which Windows finds and starts the program for a link.
 */
#include "net/url_scheme.h"

#include <QList>

namespace wordlark {

void registerUrlScheme(QSettings &classes, const QString &executable) {
    const QString scheme = QString::fromUtf16(kUrlScheme);
    // Quoted so that a path with spaces stays one argument; Windows puts the link in place of %1.
    const QString quoted = u'"' + executable + u'"';
    // "Default" is the key's unnamed value; "URL Protocol" marks it as a scheme.
    const QList<std::pair<QString, QString>> entries{
        {scheme + QStringLiteral("/Default"), QStringLiteral("URL:WORDLARK invitation")},
        {scheme + QStringLiteral("/URL Protocol"), QString()},
        {scheme + QStringLiteral("/DefaultIcon/Default"), quoted + QStringLiteral(",0")},
        {scheme + QStringLiteral("/shell/open/command/Default"), quoted + QStringLiteral(" \"%1\"")},
    };
    for (const auto &[key, value] : entries)
        classes.setValue(key, value);
    // Writes the values out now rather than at a later event loop pass.
    classes.sync();
}

} // namespace wordlark
