/*
 * Draws a puzzle from one random generator: letters first, then blocks, then clue texts. Blocks
 * are tried one symmetric pair at a time on a copy of the grid, and runsAreLong decides whether
 * the copy replaces the grid. The order of the draws is part of the result, so an extra draw
 * anywhere changes everything after it for the same seed.
 */
#include "testsupport/sample_crossword.h"

#include <random>

namespace wordlark::test {

namespace {

const char *const kWords[] = {
    "Capital",  "of",     "the",  "river",   "once",    "French", "island", "poet",   "singer", "classic",
    "film",     "with",   "a",    "famous",  "early",   "Greek",  "letter", "old",    "opera",  "part",
    "partner",  "hidden", "in",   "kitchen", "tool",    "maybe",  "sound",  "lake",   "novel",  "home",
    "baseball", "stat",   "for",  "short",   "Spanish", "word",   "tree",   "plant",  "like",   "some",
    "ancient",  "city",   "bird", "cheese",  "toy",     "brand",  "flower", "garden", "actor",  "queen",
};

// Checks rows, then columns. Empty runs pass, so blocks may touch each other or the edge.
bool runsAreLong(const QByteArray &grid, int width, int height) {
    auto block = [&](int r, int c) { return grid.at(r * width + c) == '.'; };
    for (int r = 0; r < height; ++r) {
        int run = 0;
        // The step past the last column acts as a closing block. In a row of five with a block at
        // column 3, only the step at c == 5 catches the single square left over.
        for (int c = 0; c <= width; ++c) {
            if (c < width && !block(r, c)) {
                ++run;
                continue;
            }
            if (run == 1 || run == 2)
                return false;
            run = 0;
        }
    }
    for (int c = 0; c < width; ++c) {
        int run = 0;
        for (int r = 0; r <= height; ++r) {
            if (r < height && !block(r, c)) {
                ++run;
                continue;
            }
            if (run == 1 || run == 2)
                return false;
            run = 0;
        }
    }
    return true;
}

} // namespace

PuzBuilder sampleCrossword(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    const int squares = width * height;
    QByteArray grid(squares, 'A');
    for (char &letter : grid)
        letter = char('A' + random() % 26);

    int blocks = 0;
    // A 15x15 grid stops at 38 blocks or just above (38 * 6 = 228 >= 225). The attempt limit ends
    // the search where blocks do not fit: a 3x3 grid rejects each one and gives up after 180
    // tries.
    for (int attempt = 0; attempt < squares * 20 && blocks * 6 < squares; ++attempt) {
        const int i = int(random() % unsigned(squares));
        // Half a turn maps index i to this one: in 225 squares 0 pairs with 224, and the centre
        // 112 with itself, which is why it counts as one block.
        const int mirror = squares - 1 - i;
        if (grid.at(i) == '.')
            continue;
        QByteArray tried = grid;
        tried[i] = '.';
        tried[mirror] = '.';
        if (runsAreLong(tried, width, height)) {
            grid = tried;
            blocks += i == mirror ? 1 : 2;
        }
    }

    PuzBuilder builder;
    builder.width = width;
    builder.height = height;
    builder.solution = grid;
    builder.title = "Sample Crossword " + QByteArray::number(width) + "x" + QByteArray::number(height);
    builder.author = "Ada Setter";
    builder.copyright = "\xA9 2024 Sample Puzzles";
    // Must come before the loop below, which only replaces the texts of clues already in the list.
    builder.withGeneratedClues();
    std::uniform_int_distribution<int> wordCount(2, 8);
    std::uniform_int_distribution<int> wordIndex(0, int(std::size(kWords)) - 1);
    for (QByteArray &clue : builder.clues) {
        clue = kWords[wordIndex(random)];
        for (int n = wordCount(random); n > 1; --n)
            clue += QByteArray(" ") + kWords[wordIndex(random)];
    }
    return builder;
}

} // namespace wordlark::test
