#pragma once

#include <QByteArray>
#include <QStringList>

namespace wordlark::test {

// The Across Lite checksum of `data`, going on from `sum`.
quint16 puzChecksum(QByteArrayView data, quint16 sum = 0);

// Recomputes every standard Across Lite checksum of .puz bytes from the file
// layout (file, header, masked "ICHEATED" bytes, and each extra section) and
// lists the ones that disagree with what the file stores; empty when all hold.
QStringList puzChecksumProblems(const QByteArray &bytes);

} // namespace wordlark::test
