#pragma once

#include <QObject>

#include <functional>
#include <vector>

// The test classes of one test folder share one executable; each registers itself here,
// and the shared main runs the ones named on its command line (or all of them).
namespace wordlark::test {

struct RegisteredTest {
    const char *className;
    const char *sourceFile;
    std::function<QObject *()> make;
};

std::vector<RegisteredTest> &registeredTests();

struct RegisterTest {
    RegisterTest(const char *className, const char *sourceFile, std::function<QObject *()> make) {
        registeredTests().push_back({className, sourceFile, std::move(make)});
    }
};

} // namespace wordlark::test

#define WORDLARK_TEST(Class)                                                                                 \
    static const wordlark::test::RegisterTest wordlarkRegister##Class(                                       \
        #Class, __FILE__, []() -> QObject * { return new Class; });
