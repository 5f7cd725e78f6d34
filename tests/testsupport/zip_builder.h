#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace wordlark::test {

// Builds zip archives in memory for tests, faults included.
struct ZipBuilder {
    struct File {
        QByteArray name;
        QByteArray data;    // the contents before compression
        quint16 method = 8; // 8 deflates `data`, 0 stores it, others store it as it is
        quint16 flags = 0;
        QByteArray localExtra;            // extra field of the local header
        std::optional<QByteArray> stored; // bytes written as the entry's data instead of `data` compressed
        std::optional<quint32> declaredSize;
    };
    QList<File> files;
    QByteArray comment;
    bool zip64 = false;                   // the end record says "see the ZIP64 record"
    std::optional<quint16> declaredCount; // entries stated in the end record

    ZipBuilder &add(const QByteArray &name, const QByteArray &data, quint16 method = 8);
    QByteArray build() const;
};

// Raw DEFLATE (no zlib header) of `bytes`.
QByteArray deflateRaw(const QByteArray &bytes);

} // namespace wordlark::test
