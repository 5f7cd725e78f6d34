#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace wordlark::test {

// The real wordlark-relay program on 127.0.0.1 with a system-chosen port.
class RelayProcess {
public:
    explicit RelayProcess(const QString &program, const QStringList &extraArguments = {}) {
        m_process.start(program, QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                                     extraArguments);
        // A relay that never says where it listens leaves the address empty for the test to report.
        (void)QTest::qWaitFor(
            [this] {
                m_output += m_process.readAllStandardOutput();
                const auto match =
                    QRegularExpression(QStringLiteral("listening on (ws://127\\.0\\.0\\.1:\\d+)\n"))
                        .match(QString::fromUtf8(m_output));
                if (match.hasMatch())
                    m_url = match.captured(1);
                return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            10000);
    }
    ~RelayProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Empty when the program did not start.
    QString url() const { return m_url; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_url;
};

} // namespace wordlark::test
