#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace wordlark::test {

// Builds .puz bytes for tests. Strings are raw bytes so a test can store
// Latin-1 or broken text; `clueCount` can disagree with the clue list.
struct PuzBuilder {
    int width = 2;
    int height = 2;
    QByteArray solution = "ABCD";
    QByteArray title = "Tiny";
    QByteArray author = "Me";
    QByteArray copyright;
    QList<QByteArray> clues;
    QByteArray notes;
    std::optional<int> clueCount; // defaults to clues.size()
    QByteArray prefix;            // bytes before the file proper

    // Locks the solution the way Across Lite does: the letters, read column by
    // column without blocks, scrambled under a 4-digit code, and the checksum
    // of the real letters in the header (`lockChecksum` overrides it).
    std::optional<int> lockCode;
    std::optional<quint16> lockChecksum;

    struct Section {
        QByteArray name;
        QByteArray data;
        std::optional<int> declaredLength; // defaults to data.size()
    };
    QList<Section> sections;

    // Fills `clues` with "Clue 1", "Clue 2"… as many as the grid's words.
    PuzBuilder &withGeneratedClues();
    PuzBuilder &addSection(const QByteArray &name, const QByteArray &data);

    QByteArray build() const;
};

} // namespace wordlark::test
