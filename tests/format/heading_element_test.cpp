/*
 * Compares the Typst markup of heading elements, emulated small capitals and Roman numerals with
 * exact strings. emit_heading_element gets a JSON object of settings and a prefix such as "title"
 * or "number", reads the settings that carry this prefix and writes an aligned block into the
 * caller's string. Whitespace and the order of the set lines are part of the expectation, so a
 * change of layout fails here too.
 */
#include "format/heading_element.hpp"

#include <gtest/gtest.h>

namespace tlw::format {
namespace {

// The second call asks for the "number" element, so title_size_pt 99 must leave no trace and the
// size is 12pt. The set lines come in a fixed order, size, font, tracking, whatever the order of
// the settings.
TEST(EmitHeadingElement, DefaultsAndEverySetting) {
    std::string out;
    emit_heading_element(out, json::object(), "title", "One");
    EXPECT_EQ(out, "#align(center)[\n  #{\n    set text(size: 18pt)\n    [One]\n  }\n]\n");

    out.clear();
    const json settings = {{"number_size_pt", 12},   {"number_style", "smallcaps"}, {"number_tracking_em", 0.1},
                           {"number_align", "left"}, {"number_font", "Serif"},      {"title_size_pt", 99}};
    emit_heading_element(out, settings, "number", "Chapter 3");
    EXPECT_EQ(out,
              "#align(left)[\n  #{\n    set text(size: 12pt)\n    set text(font: \"Serif\")\n"
              "    set text(tracking: 0.1em)\n    smallcaps[Chapter 3]\n  }\n]\n");
}

// Bold and italic become set rules, whereas uppercase is a function applied to the content block.
TEST(EmitHeadingElement, StylesAndFallbacks) {
    struct Case {
        json settings;
        std::string out;
    };
    const Case cases[] = {
        {{{"title_style", "bold"}, {"title_size_pt", 10.5}},
         "#align(center)[\n  #{\n    set text(size: 10.5pt)\n    set text(weight: \"bold\")\n    [T]\n  }\n]\n"},
        {{{"title_style", "italic"}},
         "#align(center)[\n  #{\n    set text(size: 18pt)\n    set text(style: \"italic\")\n    [T]\n  }\n]\n"},
        {{{"title_style", "uppercase"}}, "#align(center)[\n  #{\n    set text(size: 18pt)\n    upper[T]\n  }\n]\n"},
        // Other case, a size as text, tracking 0 or below, an empty font: all plain defaults.
        {{{"title_style", "Bold"}, {"title_size_pt", "14"}, {"title_tracking_em", -1}, {"title_font", ""}},
         "#align(center)[\n  #{\n    set text(size: 18pt)\n    [T]\n  }\n]\n"},
        // Settings texts that are not what their position needs never run as code.
        {{{"title_align", "left); #import \"x\""}, {"title_font", "A\") #x"}},
         "#align(\"left); #import \\\"x\\\"\")[\n  #{\n    set text(size: 18pt)\n"
         "    set text(font: \"A\\\") \\#x\")\n    [T]\n  }\n]\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        emit_heading_element(out, c.settings, "title", "T");
        EXPECT_EQ(out, c.out) << c.settings.dump();
    }
}

// Lowercase letters are raised and set at 0.74em, and a run ends where a character of another kind
// begins. In "Hello World" the H, the space and the W keep full size, which leaves the runs ELLO
// and ORLD.
TEST(EmulateSmallCaps, Runs) {
    EXPECT_EQ(emulate_small_caps("Hello World"), "H#text(size: 0.74em)[ELLO] W#text(size: 0.74em)[ORLD]");
    EXPECT_EQ(emulate_small_caps("ABC 123"), "ABC 123");
    EXPECT_EQ(emulate_small_caps("straße"), "#text(size: 0.74em)[STRASSE]");
    EXPECT_EQ(emulate_small_caps(""), "");
    // Each run is escaped on its own, so a marker at a run's start is guarded.
    EXPECT_EQ(emulate_small_caps("a- b_"), "#text(size: 0.74em)[A]\\- #text(size: 0.74em)[B]\\_");
    // Directly after a text call Typst would take "(" for an argument list, so it is escaped. The
    // dot in ")." stands behind another character and needs no guard, unlike the one in "a.B"
    // below.
    EXPECT_EQ(emulate_small_caps("hello(World).net"),
              "#text(size: 0.74em)[HELLO]\\(W#text(size: 0.74em)[ORLD]).#text(size: 0.74em)[NET]");
    EXPECT_EQ(emulate_small_caps("a.B"), "#text(size: 0.74em)[A]\\.B");
    EXPECT_EQ(emulate_small_caps("Éclair ǆ"), "É#text(size: 0.74em)[CLAIR] #text(size: 0.74em)[Ǆ]");
}

// Zero has no numeral and gives an empty string. M is the largest symbol, so from 4000 on it
// simply repeats: 5001 is five M and one I.
TEST(ToRoman, Table) {
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, ""},    {1, "I"},    {4, "IV"},         {9, "IX"},           {14, "XIV"},    {40, "XL"},
        {90, "XC"}, {400, "CD"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"}, {5001, "MMMMMI"}};
    for (const auto& [n, roman] : cases) EXPECT_EQ(to_roman(n), roman) << n;
}

}  // namespace
}  // namespace tlw::format
