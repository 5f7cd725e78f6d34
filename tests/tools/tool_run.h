#pragma once

#include "base/json.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStringList>

namespace wordlark::test {

// What one run of the built wordlark-tool printed.
struct ToolRun {
    int status = -1;   // -1 when it did not end in time
    QStringList lines; // standard output, empty lines left out
    QString errors;    // standard error
};

// Runs the tool while this thread's event loop keeps turning, so that servers the test
// runs on this thread keep answering it.
inline ToolRun runTool(const QStringList &arguments,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    QSignalSpy finished(&tool, &QProcess::finished);
    tool.start(QStringLiteral(WORDLARK_TOOL_PATH), arguments);
    if (!finished.wait(30000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
            QString::fromUtf8(tool.readAllStandardError())};
}

// A JSON value as the tool prints it, for comparing.
inline QString dump(const Json &value) {
    return QString::fromStdString(value.dump());
}

} // namespace wordlark::test
