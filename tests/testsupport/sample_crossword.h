#pragma once

#include "testsupport/puz_builder.h"

namespace wordlark::test {

// A daily-paper-like puzzle of any size: a rotationally symmetric grid with
// about one block in six squares and no word shorter than three letters,
// letters and clue texts of everyday lengths (mostly 10 to 45 characters),
// all drawn from `seed`, so the same call always gives the same bytes.
PuzBuilder sampleCrossword(int width, int height, unsigned seed = 1);

} // namespace wordlark::test
