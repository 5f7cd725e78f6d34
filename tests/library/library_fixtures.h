#pragma once

#include "testsupport/fixture_file.h"
#include "testsupport/puz_builder.h"

namespace wordlark::test {

// A file of this folder's data/ folder.
inline QByteArray libraryFixture(const QString &name) {
    return readFixture(QStringLiteral(WORDLARK_TEST_DATA), name);
}

// A small valid puzzle; `variant` changes its answers and so its key.
inline QByteArray tinyPuz(int variant = 0, const QByteArray &title = "Tiny") {
    PuzBuilder builder;
    builder.title = title;
    builder.solution = QByteArray("ABC") + char('A' + variant % 26);
    return builder.withGeneratedClues().build();
}

} // namespace wordlark::test
