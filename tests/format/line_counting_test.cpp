// Which lines a typesetting counts: where each chapter's counting starts, and which chapters a
// compile shows to have been counted too short to tell how their last page ends.
#include <gtest/gtest.h>

#include <map>

#include "format/line_counting.hpp"
#include "generator_support.hpp"

namespace tlw::format {
namespace {

// Chapters of a markup whose lines hold 100 characters.
GeneratedMarkup chapters_of(std::vector<ChapterParagraphs> chapters) {
    // Each entry of chapters holds the number of its first numbered paragraph and, for each
    // numbered paragraph, the characters from there to the chapter's end. At 100 characters to a
    // line, 30 lines mean 3000 characters.
    GeneratedMarkup m;
    m.chapters = std::move(chapters);
    m.line_chars = 100;
    return m;
}

TEST(TailLineCountStarts, TheLastParagraphTheLinesAskedForFromTheEnd) {
    struct Row {
        const char* name;
        std::vector<ChapterParagraphs> chapters;
        std::set<std::size_t> whole;
        std::uint64_t lines;
        LineCountStarts expected;
    };
    // A chapter's counting starts at its last paragraph whose text to the end still reaches the
    // length asked for. In the first row 3000 characters meet 30 lines at index 2 and 900 do not,
    // so the start is 2; 5 lines need only 500, which index 3 still has. Starts are numbered
    // through the document: index 1 of the chapter that begins at 4 gives 5.
    const Row rows[] = {
        {"the lines' text or more from the end", {{0, {5000, 3100, 3000, 900, 20}}}, {}, 30, {2}},
        {"exactly the lines' text from the end", {{0, {4000, 3000, 10}}}, {}, 30, {1}},
        {"fewer lines asked for", {{0, {5000, 3100, 3000, 900, 20}}}, {}, 5, {3}},
        {"a chapter with less text is counted whole", {{0, {2999, 100}}}, {}, 30, {0}},
        {"a chapter asked for whole", {{0, {5000, 3100, 100}}}, {0}, 30, {0}},
        {"chapters numbered on", {{0, {6000, 3000, 50}}, {3, {2000}}, {4, {9000, 8000, 10}}}, {}, 30, {1, 3, 5}},
        {"a chapter without numbered paragraphs", {{0, {}}, {0, {7000, 100}}}, {}, 30, {0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tail_line_count_starts(chapters_of(row.chapters), row.whole, row.lines), row.expected) << row.name;
    }
}

// Two chapters: the first on pages 1 to 3 (paragraphs 0 to 5), the second from page 4 (6 to 9).
CompiledDocument two_chapters(std::vector<std::optional<std::uint64_t>> paragraph_pages,
                              std::vector<std::uint64_t> line_pages) {
    CompiledDocument doc;
    doc.page_count = 7;
    doc.labels = {"tlw-fp-1", "tlw-ch-1", "tlw-ch-2", "tlw-fp-2"};
    // Pages count from 0, and the entries run parallel to labels. The second chapter's label on
    // page 4 closes the first at page 3, and tlw-fp-2 on page 6 closes the second at page 5.
    doc.label_pages = {0, 1, 4, 6};
    doc.paragraph_pages = std::move(paragraph_pages);
    // Each line a pitch below the one before on its page.
    std::map<std::uint64_t, double> y;
    // A new map entry starts at 0, so pages 3, 3, 4 give heights 14, 28, 14.
    for (std::uint64_t p : line_pages) doc.counted_lines.push_back(CountedLine{p, y[p] += 14});
    return doc;
}

// With a widow limit of one line.
TEST(ChaptersCountedShort, TheFirstCountedParagraphStandsBeforeTheLastCountedLineOrItsPagePassesTheLimit) {
    const GeneratedMarkup markup = chapters_of({{0, {1, 1, 1, 1, 1, 1}}, {6, {1, 1, 1, 1}}});
    struct Row {
        const char* name;
        LineCountStarts starts;
        std::vector<std::optional<std::uint64_t>> paragraph_pages;
        std::vector<std::uint64_t> line_pages;
        std::set<std::size_t> expected;
    };
    const std::vector<std::optional<std::uint64_t>> pages = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    // A chapter is short when its last counted line is on the page where its counting starts and
    // that page holds no more counted lines than the limit. From paragraph 4 on page 3, one line
    // leaves the ending open, while two exceed the limit of 1 and settle it. A chapter counted
    // from its first paragraph is not short, even without counted lines.
    const Row rows[] = {
        {"both counted from a page before their last", {2, 7}, pages, {2, 3, 4, 5}, {}},
        {"counting starts on the last page", {4, 7}, pages, {3, 4, 5}, {0}},
        {"counting starts on a last page that holds more lines than the limit", {4, 7}, pages, {3, 3, 4, 5}, {}},
        {"the second's last counted line is on its first counted page", {2, 8}, pages, {2, 3, 5}, {1}},
        {"counted whole", {0, 6}, pages, {}, {}},
        {"a counted paragraph that landed nowhere",
         {2, 7},
         {1, 1, std::nullopt, 2, 3, 3, 4, 4, 5, 5},
         {2, 3, 4, 5},
         {0}},
        {"no counted line at all", {2, 7}, pages, {}, {0, 1}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(chapters_counted_short(two_chapters(row.paragraph_pages, row.line_pages), markup, row.starts, 1),
                  row.expected)
            << row.name;
    }
}

TEST(ChapterParagraphs, TextFromEachNumberedParagraphToTheEnd) {
    testing::Book book;
    ydoc::ChapterBlock centred = testing::para("Centred.");  // 8 characters, no number
    centred.align = 1;
    book.chapters = {
        testing::chapter(
            1, "One",
            {testing::para("Four"), centred, testing::para("Three"), testing::scene_break(), testing::para("Tw")}),
        testing::chapter(2, "Two", {testing::para("Alone")}),
    };
    const GeneratedMarkup m = book.build();
    ASSERT_EQ(m.chapters.size(), 2u);
    EXPECT_EQ(m.chapters[0].first, 0u);
    // The centred paragraph has no entry, but its 8 characters count in the entry before it; the
    // scene break adds nothing. The sums are 19, 7 and 2.
    EXPECT_EQ(m.chapters[0].chars_to_end, (std::vector<std::uint64_t>{4 + 8 + 5 + 2, 5 + 2, 2}));
    // Numbering runs on over chapters: the first took 0, 1 and 2.
    EXPECT_EQ(m.chapters[1].first, 3u);
    EXPECT_EQ(m.chapters[1].chars_to_end, (std::vector<std::uint64_t>{5}));
    EXPECT_GT(m.line_chars, 40);
}

}  // namespace
}  // namespace tlw::format
