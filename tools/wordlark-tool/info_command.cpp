/*
 * Turns each crossword file into one compact JSON line. The file is read, parsed into a PuzFile
 * and described field by field, with clues given both as a flat list and by number and direction.
 * Files are handled independently, so a bad one costs only its own result.
 */
#include "info_command.h"

#include "base/errors.h"
#include "base/json.h"
#include "puzzle/puz_file.h"
#include "puzzle/read_crossword_file.h"

namespace wordlark::tool {

namespace {

Json clueMap(const std::map<int, QString> &clues) {
    // Starting from an explicit object makes a direction without clues print as {} and not as
    // null. JSON keys must be strings, so clue number 12 becomes "12".
    Json object = Json::object();
    for (const auto &[number, text] : clues)
        object[std::to_string(number)] = toStd(text);
    return object;
}

Json describe(const PuzFile &puz) {
    const Numbering numbering = puz.number();
    Json object = Json::object();
    object["key"] = toStd(puz.key());
    object["title"] = toStd(puz.title());
    object["author"] = toStd(puz.author());
    object["copyright"] = toStd(puz.copyright());
    object["notes"] = toStd(puz.notes());
    object["width"] = puz.width();
    object["height"] = puz.height();
    Json clues = Json::array();
    for (const QString &clue : puz.clues())
        clues.push_back(toStd(clue));
    object["clues"] = clues;
    object["numbering"] = {{"across", clueMap(numbering.across)}, {"down", clueMap(numbering.down)}};
    Json answers = Json::array();
    for (const QString &answer : puz.answers())
        answers.push_back(toStd(answer));
    object["answers"] = answers;
    Json circles = Json::array();
    for (const bool circled : puz.circles())
        circles.push_back(circled);
    object["circles"] = circles;
    return object;
}

} // namespace

int runInfo(const QStringList &files, QTextStream &out) {
    int status = 0;
    for (const QString &file : files) {
        Json result;
        // The try block sits inside the loop so that an Error yields an error object in that
        // file's place and the loop goes on. With three files and a bad second one, three lines
        // come out in argument order and the status stays 1.
        try {
            result = describe(PuzFile::parse(readCrosswordFile(file)));
        } catch (const Error &error) {
            result = {{"file", toStd(file)}, {"error", toStd(error.message())}};
            status = 1;
        }
        out << QString::fromStdString(result.dump()) << '\n';
    }
    return status;
}

} // namespace wordlark::tool
