#include "frame_test.h"

#include "testsupport/temp_folder.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace wordlark::test {
std::vector<std::function<QObject *()>> &frameTests() {
    static std::vector<std::function<QObject *()>> tests;
    return tests;
}
} // namespace wordlark::test

int main(int argc, char *argv[]) {
    // Settings go to a folder of this run, never to the user's.
    wordlark::test::TempFolder home;
    qputenv("WORDLARK_SETTINGS", home.filePath(QStringLiteral("settings.json")).toUtf8());
    QApplication application(argc, argv);
    // A first argument naming a test class runs only that class.
    QByteArray only;
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    int failed = 0;
    for (const auto &make : wordlark::test::frameTests()) {
        std::unique_ptr<QObject> test(make());
        if (only.isEmpty() || only == test->metaObject()->className())
            failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
