#include "base/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wordlark {

namespace {

[[noreturn]] void cannotWrite(const QString &path, const QFile &file) {
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// A new file beside `path` that no other writer uses, even another running copy.
void openUniqueTemporary(const QString &path, QFile &file) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        file.setFileName(path + QLatin1Char('.') +
                         QString::number(QRandomGenerator::system()->generate64(), 36) +
                         QStringLiteral(".tmp"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        if (file.exists())
            continue;
        break;
    }
    cannotWrite(path, file);
}

bool syncToDisk(QFile &file) {
#ifdef Q_OS_WIN
    // Qt maps its native handle to a descriptor; without one the OS keeps the data.
    const int descriptor = file.handle();
    return descriptor < 0 || _commit(descriptor) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Makes the new name itself survive a power cut; Windows has no such call.
void syncFolder([[maybe_unused]] const QString &folder) {
#ifndef Q_OS_WIN
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
#endif
}

} // namespace

void atomicWrite(const QString &path, const QByteArray &bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create folder " + folder.toStdString());

    QFile file;
    openUniqueTemporary(path, file);
    try {
        // The bytes reach the disk before the name points at them, so a crash
        // leaves the old file or the new one, never an empty or partial one.
        if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file))
            cannotWrite(file.fileName(), file);
        file.close();
        if (file.error() != QFileDevice::NoError)
            cannotWrite(file.fileName(), file);
        // std::filesystem::rename replaces an existing target on every platform.
        std::filesystem::rename(std::filesystem::path(file.fileName().toStdU16String()),
                                std::filesystem::path(path.toStdU16String()));
    } catch (...) {
        file.close();
        file.remove();
        throw;
    }
    syncFolder(folder);
}

} // namespace wordlark
