#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace wordlark {

// One puzzle of the library folder: its playable file and printouts, and
// what its playable file says about it. Filled in while the scan builds it and
// not changed afterwards.
struct Entry {
    QString stem;  // file name without extension; the entry's identity in the library
    QString title; // never empty for a scanned entry
    QString author;
    QString notes;
    QString copyright;
    QString size; // for example "15×15"; "" without a readable playable file
    std::optional<QDate> date;
    std::optional<QString> puzPath; // .puz, .ipuz or .jpz
    std::optional<QString> pdfPath;
    std::optional<QString> officialPdfPath; // the print edition
    std::optional<QByteArray> puzBytes;     // only for a puzzle received from a host
    std::optional<QString> key;             // PuzFile::key() of the playable file

    bool operator==(const Entry &) const = default;

    // The .puz bytes of the puzzle. Throws UserError or FormatError when they
    // cannot be read or converted, or when the entry is not playable.
    QByteArray readPuz() const;
    // The bytes of one of the entry's PDF files. Throws UserError.
    static QByteArray readPdf(const QString &path);
};

} // namespace wordlark
