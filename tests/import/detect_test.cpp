// Chapter-break proposals: each method, the choice of "auto", the fallback and the titles.
#include <gtest/gtest.h>

#include "import/detect.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::import {
namespace {

// Sets only the text and the style, so the heading and page-break flags stay at their defaults.
ImportBlock text(std::string t) {
    ImportBlock block;
    block.text = std::move(t);
    block.style = "Normal";
    return block;
}
ImportBlock heading(std::string t) {
    ImportBlock block = text(std::move(t));
    block.is_heading = true;
    return block;
}
ImportBlock new_page(std::string t) {
    ImportBlock block = text(std::move(t));
    block.page_break_before = true;
    return block;
}

// "index source title" for each break.
std::vector<std::string> show(const std::vector<DetectedBreak>& breaks) {
    std::vector<std::string> out;
    for (const auto& b : breaks) out.push_back(std::to_string(b.block_index) + " " + b.source + " " + b.title);
    return out;
}
using Lines = std::vector<std::string>;

// Makes one block per letter of the shape, so a letter's place in the string is its block index
// and the number in its text: the last block of "t___t" is B4. A blank is two spaces rather than
// an empty text.
std::vector<ImportBlock> blocks_from(const std::string& shape) {
    // h heading, p page break, t text, _ blank
    std::vector<ImportBlock> blocks;
    for (char c : shape) {
        std::string n = "B" + std::to_string(blocks.size());
        blocks.push_back(c == 'h' ? heading(n) : c == 'p' ? new_page(n) : c == '_' ? text("  ") : text(n));
    }
    return blocks;
}

// Auto tries headings first, then page breaks, and passes over a method that finds too few breaks
// or too many.
TEST(Detect, AutoTakesTheFirstPlausibleMethod) {
    std::vector<ImportBlock> thirty;
    for (int i = 0; i < 30; ++i) {
        thirty.push_back(heading("Chapter " + std::to_string(i + 1)));
        thirty.push_back(text("Text."));
    }
    Proposal p = propose_breaks(thirty, std::nullopt);
    EXPECT_EQ(p.method, "heading");
    EXPECT_EQ(p.breaks.size(), 30u);

    // one heading, twelve page breaks
    std::vector<ImportBlock> pages = blocks_from("h" + std::string(12, 'p'));
    p = propose_breaks(pages, std::string("auto"));
    EXPECT_EQ(p.method, "page_break");
    EXPECT_EQ(p.breaks.size(), 13u);  // block 0 always, as "manual" here

    // 600 headings are too many; the page breaks are next
    std::vector<ImportBlock> many(600, heading("Scene"));
    // With 600 headings refused, the one marked block and the added break at block 0 make two
    // breaks, which is enough for auto to settle on "page_break".
    many[300].page_break_before = true;
    p = propose_breaks(many, std::nullopt);
    EXPECT_EQ(p.method, "page_break");
    EXPECT_EQ(show(p.breaks), (Lines{"0 manual Scene", "300 page_break Scene"}));

    // labels, then blank lines
    EXPECT_EQ(propose_breaks({text("Chapter 1"), text("a"), text("Chapter 2")}, std::nullopt).method, "pattern");
    EXPECT_EQ(propose_breaks(blocks_from("t___t"), std::nullopt).method, "blank_lines");

    // nothing plausible, or nothing at all: the fallback under "none"
    for (const auto& blocks : {blocks_from("ttt"), std::vector<ImportBlock>{}}) {
        // Auto answers with a break at index 0 even for an empty list, so the index is no proof
        // that a block exists there.
        p = propose_breaks(blocks, std::nullopt);
        EXPECT_EQ(p.method, "none");
        EXPECT_EQ(show(p.breaks), Lines{"0 manual Chapter 1"});
    }
}

TEST(Detect, ExplicitMethodsKeepTheirNameAndFallBack) {
    for (const char* method : {"heading", "none", "chapters", ""}) {
        Proposal p = propose_breaks(blocks_from("tt"), std::string(method));
        EXPECT_EQ(p.method, method);
        EXPECT_EQ(show(p.breaks), Lines{"0 manual Chapter 1"}) << method;
        // Without blocks an explicit method gives no break at all, unlike auto, which still gives
        // the fallback.
        EXPECT_TRUE(propose_breaks({}, std::string(method)).breaks.empty()) << method;
    }
    // "none" runs nothing even where a method would find breaks
    EXPECT_EQ(show(propose_breaks(blocks_from("hh"), std::string("none")).breaks), Lines{"0 manual Chapter 1"});
    // one break found is kept as it is
    EXPECT_EQ(show(propose_breaks(blocks_from("th"), std::string("heading")).breaks), Lines{"1 heading B1"});
}

TEST(Detect, PageBreakAlwaysProposesBlockZero) {
    EXPECT_EQ(show(run_detection(blocks_from("ptp"), "page_break")), (Lines{"0 page_break B0", "2 page_break B2"}));
    EXPECT_EQ(show(run_detection(blocks_from("ttp"), "page_break")), (Lines{"0 manual B0", "2 page_break B2"}));
    // An empty text and one of 80 characters both fail as short titles, so those breaks get a
    // numbered title; " Short " is trimmed and used.
    std::vector<ImportBlock> untitled = {text(""), new_page(std::string(80, 'x')), new_page(" Short ")};
    EXPECT_EQ(show(run_detection(untitled, "page_break")),
              (Lines{"0 manual Chapter 1", "1 page_break Chapter 2", "2 page_break Short"}));
    EXPECT_TRUE(run_detection({}, "page_break").empty());
}

TEST(Detect, BlankLines) {
    struct Case {
        const char* shape;
        Lines expected;
    };
    // The manual break at 0 appears only when block 0 has text: "___t" gives just the break at 3.
    // In the long shape the texts sit at 0, 5, 8 and 12, and block 8 gets no break because only
    // two blanks stand before it.
    const Case cases[] = {
        {"t__t", {"0 manual B0"}},
        {"t___t", {"0 manual B0", "4 blank_lines B4"}},
        {"___t", {"3 blank_lines B3"}},
        {"__t", {}},
        {"t____t__t___t", {"0 manual B0", "5 blank_lines B5", "12 blank_lines B12"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(run_detection(blocks_from(c.shape), "blank_lines")), c.expected) << c.shape;
}

TEST(Detect, PatternOnShortTexts) {
    // A keyword must end as a whole word but may be followed by more text, letter case does not
    // matter, and white space around the label is trimmed. Vivid, Civil and Mild match because all
    // their letters are Roman digits; the order of the digits is not checked.
    for (const char* label : {"Chapter 12", "PROLOGUE", "Part Two", "Book of Days", "XIV", "7", "042", "  Epilogue ",
                              "Vivid", "Civil", "Mild", "chapter", "Chapter\u00A01", "\u3000\u0661\u0662"}) {
        auto breaks = run_detection({text(label)}, "pattern");
        ASSERT_EQ(breaks.size(), 1u) << label;
        EXPECT_EQ(breaks[0].title, std::string(text_utils::trim_white(std::string_view(label)))) << label;
    }
    for (const char* other : {"Chapterhouse", "1984", "Parting", "Chapters", "", "The chapter", "X I V"})
        EXPECT_TRUE(run_detection({text(other)}, "pattern").empty()) << other;
    // The limit lies between 79 and 80: the eight characters of "Chapter " plus 72 make 80 and
    // fail, while one less matches.
    std::string long_label = "Chapter " + std::string(72, 'x');  // 80 bytes
    EXPECT_TRUE(run_detection({text(long_label)}, "pattern").empty());
    EXPECT_EQ(run_detection({text(long_label.substr(0, 79))}, "pattern").size(), 1u);
}

TEST(Detect, Titles) {
    std::string eighty(80, 'a');
    // 77 + 4 makes 81 characters, one past the limit of 80; the cut keeps 77 and adds an ellipsis,
    // so a shortened title has 78.
    std::string eighty_one = std::string(77, 'b') + "cdef";
    EXPECT_EQ(trim_title(eighty, 0), eighty);
    EXPECT_EQ(trim_title(eighty_one, 0), std::string(77, 'b') + "\u2026");
    EXPECT_EQ(trim_title("  \u00A0", 3), "Chapter 4");
    EXPECT_EQ(trim_title("\u2003Title\n", 0), "Title");
    // characters, not bytes: 81 two-byte letters are cut to 77 of them
    std::string greek;
    for (int i = 0; i < 81; ++i) greek += "\u03B1";
    EXPECT_EQ(trim_title(greek, 0), greek.substr(0, 77 * 2) + "\u2026");

    // An 85-character heading is shortened under "heading" but is no short text elsewhere.
    std::vector<ImportBlock> blocks = {new_page("Intro"), heading(std::string(85, 'h'))};
    blocks[1].page_break_before = true;
    EXPECT_EQ(run_detection(blocks, "heading")[0].title, std::string(77, 'h') + "\u2026");
    EXPECT_EQ(run_detection(blocks, "page_break")[1].title, "Chapter 2");
}

}  // namespace
}  // namespace tlw::import
