// The context window: the reach on each side, the cut at the first white space on the left and the
// last on the right, the bound, and the boundary cases of each reach the searches use.
#include "scanner/window.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tlw::scanner {
namespace {

// `n` characters of "ab ab ab ...": white space at every offset 2, 5, 8, ...
std::u32string words(std::size_t n) {
    std::u32string s;
    while (s.size() < n) s += U"ab ";
    s.resize(n);
    return s;
}

TEST(CutWindow, BoundaryCases) {
    struct Case {
        const char* what;
        std::u32string text;
        std::size_t start, end;
        WindowReach reach;
        Window expected;
    };
    const std::u32string no_space(400, U'-');
    std::u32string x_words = U"x" + words(399);  // white space at 3, 6, 9, ...
    const std::vector<Case> cases = {
        {"start at the reach: from 0", words(400), 150, 154, {150, 150}, {0, 302}},
        {"start one past the reach: after the first white space in 1..150", x_words, 151, 155, {150, 150}, {4, 303}},
        {"no white space: exactly the reach each side", no_space, 160, 164, {150, 150}, {10, 314}},
        {"end plus reach at the text's end: to the end", no_space, 100, 250, {150, 150}, {0, 400}},
        {"end plus reach one short of the end: cut", no_space, 100, 249, {150, 150}, {0, 399}},
        {"the last white space is left out", U"Anna  and  more", 0, 4, {0, 9}, {0, 10}},
        {"two white spaces: the window begins with the second", U"aa  bb Anna", 7, 11, {6, 0}, {3, 11}},
        {"Unicode white space cuts, U+200B does not", U"a\u3000b\u200bc Anna d\u00a0e\u200bff", 6, 10, {5, 6}, {2, 12}},
        {"short reach on the left, longer on the right", words(200), 81, 83, {80, 40}, {3, 122}},
        {"the left reach at 80", words(200), 80, 82, {80, 40}, {0, 119}},
        {"a bound before the text's end", words(400), 0, 4, {100, 100, 60}, {0, 60}},
        {"a bound beyond the reach", words(400), 0, 4, {100, 100, 300}, {0, 101}},
        {"a span beyond the text ends at its end", U"abc", 1, 10, {5, 5}, {0, 3}},
        {"an empty text", U"", 0, 0, {150, 150}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut_window(c.text, c.start, c.end, c.reach), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tlw::scanner
