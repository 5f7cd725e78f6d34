/*
 * Reads the word list from a program resource on first use and keeps it from then on; if the
 * resource cannot be opened, qFatal ends the program.
 */
#include "net/offensive_words.h"

#include <QFile>

namespace wordlark {

namespace {

QStringList readWordList() {
    QFile file(QStringLiteral(":/net/offensive_words.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("The name filter's word list is missing from the program's resources");
    QStringList words;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Trimming comes first, so indented # lines are skipped too.
        const QByteArray word = line.trimmed();
        if (!word.isEmpty() && !word.startsWith('#'))
            words.append(QString::fromLatin1(word));
    }
    return words;
}

} // namespace

const QStringList &offensiveWords() {
    static const QStringList words = readWordList();
    return words;
}

} // namespace wordlark
