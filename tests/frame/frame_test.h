#pragma once

#include <QObject>

#include <functional>
#include <vector>

// The frame's test classes share one executable; each registers itself here.
namespace wordlark::test {

std::vector<std::function<QObject *()>> &frameTests();

struct RegisterFrameTest {
    explicit RegisterFrameTest(std::function<QObject *()> make) { frameTests().push_back(std::move(make)); }
};

} // namespace wordlark::test

#define WORDLARK_FRAME_TEST(Class)                                                                           \
    static const wordlark::test::RegisterFrameTest register##Class([]() -> QObject * { return new Class; });
