// The main of every test executable; compiled into each so that it makes the application
// object the linked Qt modules call for, as QTEST_MAIN would.
#include "testsupport/temp_folder.h"
#include "testsupport/test_registry.h"

#include <QFileInfo>
#include <QTest>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

// A test is chosen by its source file's name ("tst_zip.cpp") or by its class name.
bool names(const wordlark::test::RegisteredTest &test, const QByteArray &name) {
    return name == test.className ||
           name == QFileInfo(QString::fromUtf8(test.sourceFile)).fileName().toUtf8();
}

} // namespace

int main(int argc, char *argv[]) {
    // Settings go to a folder of this run, never to the user's.
    wordlark::test::TempFolder home;
    qputenv("WORDLARK_SETTINGS", home.filePath(QStringLiteral("settings.json")).toUtf8());
    TestApplication application(argc, argv);
#if defined(QT_GUI_LIB)
    application.setAttribute(Qt::AA_Use96Dpi, true);
#endif

    // Leading arguments that are not options choose tests; the rest go to QTest.
    QList<QByteArray> chosen;
    while (argc > 1 && argv[1][0] != '-') {
        const QByteArray name(argv[1]);
        const auto &tests = wordlark::test::registeredTests();
        if (std::none_of(tests.cbegin(), tests.cend(), [&](const auto &test) { return names(test, name); }))
            break;
        chosen.append(name);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }

    int failed = 0;
    for (const auto &test : wordlark::test::registeredTests()) {
        if (!chosen.isEmpty() && std::none_of(chosen.cbegin(), chosen.cend(),
                                              [&](const QByteArray &name) { return names(test, name); }))
            continue;
        std::unique_ptr<QObject> object(test.make());
        try {
            failed += QTest::qExec(object.get(), argc, argv) != 0 ? 1 : 0;
        } catch (const std::exception &error) {
            // QTest logs "Caught unhandled exception" and rethrows; say what it was and end
            // with a failure instead of aborting. Work the test left behind may still be
            // pending, so no further test runs in this process.
            std::fprintf(stderr, "FAIL!  : %s: %s\n", test.className, error.what());
            return 1;
        }
    }
    return failed == 0 ? 0 : 1;
}
