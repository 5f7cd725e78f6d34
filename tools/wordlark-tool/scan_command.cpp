/*
 * Scans a library folder and converts each entry to a JSON object, collecting them in one array
 * that is printed only once complete. If the scan throws an Error, standard output stays empty and
 * the message goes to the error stream.
 */
#include "scan_command.h"

#include "base/errors.h"
#include "base/json.h"
#include "base/run_task.h"
#include "library/library_scan.h"

namespace wordlark::tool {

namespace {

Json optionalText(const std::optional<QString> &text) {
    // An absent value becomes null, so every entry carries the same set of keys. Both branches are
    // wrapped in Json because the conditional operator needs a common type.
    return text ? Json(toStd(*text)) : Json(nullptr);
}

Json describe(const Entry &entry) {
    Json object = Json::object();
    object["stem"] = toStd(entry.stem);
    object["title"] = toStd(entry.title);
    object["author"] = toStd(entry.author);
    object["notes"] = toStd(entry.notes);
    object["copyright"] = toStd(entry.copyright);
    object["size"] = toStd(entry.size);
    object["date"] = entry.date ? Json(toStd(entry.date->toString(Qt::ISODate))) : Json(nullptr);
    object["puzPath"] = optionalText(entry.puzPath);
    object["pdfPath"] = optionalText(entry.pdfPath);
    object["officialPdfPath"] = optionalText(entry.officialPdfPath);
    object["key"] = optionalText(entry.key);
    return object;
}

} // namespace

int runScan(const QString &folder, QTextStream &out, QTextStream &err) {
    try {
        // Made an array from the start so that a folder without entries prints [] and not null.
        Json entries = Json::array();
        for (const Entry &entry : runTask(scanLibrary(folder)))
            entries.push_back(describe(entry));
        out << QString::fromStdString(entries.dump()) << '\n';
        return 0;
    } catch (const Error &error) {
        err << error.message() << '\n';
        return 1;
    }
}

} // namespace wordlark::tool
