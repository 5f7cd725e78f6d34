#pragma once

#include "library/entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace wordlark {

// Scans the library folder on a background worker and completes with its
// entries, sorted: dated ones first (newest first, then by stem), then the
// rest by title. A folder that does not exist gives an empty list; a folder
// that cannot be listed fails with a UserError.
QCoro::Task<QList<Entry>> scanLibrary(QString libraryPath);

// Deletes the entry's files that lie inside the library folder. Files of the
// same stem that the scan did not choose stay. Throws on file-system errors.
void deleteEntryFiles(const Entry &entry, const QString &libraryPath);

} // namespace wordlark
