/*
 * Keeps the list in a function-local static, built on first use, so registrations during static
 * initialization find it ready.
 */
#include "test_registry.h"

namespace wordlark::test {

std::vector<RegisteredTest> &registeredTests() {
    static std::vector<RegisteredTest> tests;
    return tests;
}

} // namespace wordlark::test
