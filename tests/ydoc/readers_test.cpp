// The documented behaviour of the chapter readers, one fixture document per case; the documents
// come from the real editor schema through scripts/gen-fixtures.sh.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "ydoc/ydoc.hpp"

namespace tlw::ydoc {
namespace {

using testing::fixture_bytes;

// Pins what the text, section, marker and block readers return for small named documents. Most
// tests keep a table of fixture names with expected results, run one reader per row and compare,
// with SCOPED_TRACE naming the row that failed. The text and section readers work on a loaded Doc,
// whereas the block readers take the raw bytes and answer undecodable input with an empty list.
// The section tests also tie count_time_sections and the marker positions to the numbering that
// extract_time_sections uses.
Doc load_fixture(const std::string& name) { return load_doc(fixture_bytes(name)); }

TEST(YdocText, PlainTextOfEachExample) {
    struct Row {
        const char* fixture;
        const char* text;
    };
    // Blocks are separated by two newlines, and an empty block in the middle keeps its own
    // separator: "a", "" and "b" give four newlines in a row. A leading empty paragraph leaves
    // nothing before the first text. List items, the paragraphs inside a time jump and the two
    // sides of a hard break run together with no separator at all. An inserted block is left out
    // together with its separator, but text marked as deleted stays.
    const Row rows[] = {
        {"three_paragraphs", "a\n\n\n\nb"},  {"leading_empty_paragraph", "first\n\nsecond"},
        {"bullet_list", "applepear"},        {"time_jump_runs_together", "onetwo"},
        {"hard_break", "endstart"},          {"tracked_changes", "kept removed tail\n\nlast"},
        {"inserted_first_block", "stays"},   {"other_root_only", ""},
        {"hello_world_break", "Helloworld"}, {"empty_paragraph_and_rule", ""},
        {"list_two_items", "firstab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        EXPECT_EQ(extract_text_with_breaks(load_fixture(row.fixture)), row.text);
    }
}

// Zero bytes are valid input and load as a document without the root, unlike a cut-off update such
// as the single byte 0x01, which is a decode error.
TEST(YdocText, ZeroBytesAreAnEmptyDocument) {
    Doc doc = load_doc({});
    EXPECT_FALSE(doc.root(kRootName).has_value());
    EXPECT_EQ(extract_text_with_breaks(doc), "");
    EXPECT_EQ(count_words_in_text(extract_text_with_breaks(doc)), 0u);
}

TEST(YdocText, InsertedBlockIsRecognisedByItsTrackedText) {
    Doc doc = load_fixture("tracked_changes");
    auto blocks = doc.root(kRootName)->children();
    // Stops the test before the indexing below if the fixture no longer holds three blocks. The
    // middle one is the block that the plain text of the same fixture leaves out.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_FALSE(is_inserted_block(blocks[0]));
    EXPECT_TRUE(is_inserted_block(blocks[1]));
    EXPECT_FALSE(is_inserted_block(blocks[2]));
}

// The table is shared with the editor's live count (frontend plain-text.spec.ts): both sides
// must give every row the same figure, or the status bar and the stored counts drift apart.
TEST(YdocText, WordCountOfTheSharedTable) {
    // Climbs from tests/fixtures/ydoc/out to tests/fixtures, then down into words, so the table
    // sits beside the generated documents and not among them.
    const std::filesystem::path table =
        testing::ydoc_fixture_dir().parent_path().parent_path() / "words" / "word_counts.json";
    const nlohmann::json rows = nlohmann::json::parse(testing::read_text(table));
    ASSERT_FALSE(rows.empty());
    for (const nlohmann::json& row : rows) {
        // at() throws on a missing key, so a malformed row fails the test instead of being read as
        // a default value.
        const std::string text = row.at("text").get<std::string>();
        SCOPED_TRACE(row.at("why").get<std::string>() + ": " + text);
        EXPECT_EQ(count_words_in_text(text), row.at("words").get<uint64_t>());
    }
}

// Compares all five fields. A field added to TimeSection has to be added here as well, or the
// tables will not notice a change in it.
bool same_section(const TimeSection& a, const TimeSection& b) {
    return a.section_index == b.section_index && a.label == b.label && a.is_flow == b.is_flow &&
           a.preview_text == b.preview_text && a.word_count == b.word_count;
}

// Used for failure messages only: it prints the whole list of sections, so a wrong count or field
// can be read in context.
std::string describe(const std::vector<TimeSection>& sections) {
    nlohmann::ordered_json j = sections;
    return j.dump();
}

TEST(YdocTimeSections, SectionsOfEachExample) {
    // Builds 19 * 10 + 7 = 197 characters in one unbroken run. The row that uses it still expects
    // 4 words, so the word count covers text that the preview leaves out.
    const std::string long_preview = [] {
        std::string s;
        for (int k = 0; k < 19; ++k) s += "abcdefghij";
        return s + "abcdefg";
    }();
    struct Row {
        const char* fixture;
        std::vector<TimeSection> sections;
    };
    // Section 0 is a flow section even when the document opens with a jump; it is then empty with
    // 0 words. Later flow sections appear only where there is text: a marker or empty paragraphs
    // between two jumps add none, so A and B are numbered 1 and 2. Previews put one space between
    // neighbouring blocks, and an empty or inserted block still takes its place, which gives the
    // double space in "a  b" and "tail  last".
    const std::vector<Row> rows = {
        {"other_root_only", {{0, "", true, "", 0}}},
        {"three_paragraphs", {{0, "", true, "a  b", 2}}},
        {"sections_basic",
         {{0, "", true, "Before the jump.", 3},
          {1, "Ten years later", false, "First inside. Second inside.", 4},
          {2, "", true, "After it.", 2}}},
        {"sections_start_with_jump",
         {{0, "", true, "", 0}, {1, "Prologue", false, "Inside the jump.", 3}, {2, "", true, "Then flow.", 2}}},
        {"sections_two_jumps_marker_between",
         {{0, "", true, "", 0}, {1, "A", false, "alpha", 1}, {2, "B", false, "beta", 1}}},
        {"empty_paragraphs_between_jumps",
         {{0, "", true, "", 0}, {1, "A", false, "alpha", 1}, {2, "B", false, "beta", 1}}},
        {"sections_marker_after_last_jump", {{0, "", true, "flow", 1}, {1, "A", false, "alpha", 1}}},
        {"sections_long_preview", {{0, "", true, long_preview, 4}}},
        {"time_jump_runs_together", {{0, "", true, "", 0}, {1, "Later", false, "one two", 2}}},
        {"tracked_changes", {{0, "", true, "kept removed tail  last", 4}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        auto got = extract_time_sections(load_fixture(row.fixture));
        // The size must match before the loop, which indexes the expected list by the positions of
        // the actual one.
        ASSERT_EQ(got.size(), row.sections.size()) << describe(got);
        for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(same_section(got[k], row.sections[k])) << describe(got);
    }
}

TEST(YdocTimeSections, EmptyDocumentIsOneEmptyFlowSection) {
    auto sections = extract_time_sections(load_doc({}));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_TRUE(same_section(sections[0], TimeSection{0, "", true, "", 0}));
}

TEST(YdocTimeSections, JsonKeysInTableOrderOrAlphabetical) {
    TimeSection s{1, "Later", false, "text", 1};
    // One to_json serves both JSON types: ordered_json keeps the order in which the keys are
    // written, while plain json sorts them by name.
    nlohmann::ordered_json ordered = s;
    EXPECT_EQ(ordered.dump(),
              R"({"section_index":1,"label":"Later","is_flow":false,"preview_text":"text","word_count":1})");
    nlohmann::json generic = s;
    EXPECT_EQ(generic.dump(),
              R"({"is_flow":false,"label":"Later","preview_text":"text","section_index":1,"word_count":1})");
}

// The count that state resolution uses in place of the sections must never differ from them.
TEST(YdocTimeSections, CountIsTheNumberOfSectionsOfEveryFixture) {
    auto index = nlohmann::json::parse(testing::read_text(testing::ydoc_fixture_dir() / "index.json"));
    std::vector<std::string> names = index.get<std::vector<std::string>>();
    for (int k = 0; k < 40; ++k) {
        // Adds chapter_00 to chapter_39; the slash in the name leads fixture_bytes into a
        // subdirectory of the fixture directory.
        names.push_back("manuscript-markers/chapter_" + std::string(k < 10 ? "0" : "") + std::to_string(k));
    }
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Doc doc = load_fixture(name);
        EXPECT_EQ(count_time_sections(doc), static_cast<int64_t>(extract_time_sections(doc).size()));
    }
    // A document with no content still counts as 1, matching the single empty flow section that
    // extract_time_sections gives for it.
    EXPECT_EQ(count_time_sections(load_doc({})), 1);
}

TEST(YdocTimeSections, StateMarkerPositions) {
    struct Row {
        const char* fixture;
        std::vector<std::pair<int64_t, uint64_t>> positions;
    };
    // Each pair is a state id and a section index, in the order found and not sorted by id, as 7,
    // 12, -3 shows. A marker between jumps A (1) and B (2) gets index 2. A marker after the last
    // jump gets the next free number: that fixture has sections 0 and 1, yet the marker reports 2.
    // The index can therefore equal the number of sections, and must be checked before it is used
    // to look one up.
    const std::vector<Row> rows = {
        {"sections_start_with_jump", {{5, 1}}},
        {"sections_two_jumps_marker_between", {{9, 2}}},
        {"sections_marker_after_last_jump", {{11, 2}}},
        {"state_id_forms", {{7, 0}, {12, 0}, {-3, 0}}},
        {"state_marker_in_inserted_block", {{21, 0}}},
        {"sections_inserted_text_between_jumps", {{13, 2}}},
        {"three_paragraphs", {}},
        {"other_root_only", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        std::vector<std::pair<int64_t, uint64_t>> got;
        for (const auto& p : locate_state_markers_in_sections(load_fixture(row.fixture)))
            got.emplace_back(p.state_id, p.section_index);
        EXPECT_EQ(got, row.positions);
    }
}

FmtSpan span(std::string text) {
    FmtSpan s;
    s.text = std::move(text);
    return s;
}
FmtSpan bold(std::string text) {
    FmtSpan s = span(std::move(text));
    s.bold = true;
    return s;
}
// A hard break is a span of its own whose text is kHardBreakText, not a flag on a neighbouring
// span.
FmtSpan hard_break() { return span(std::string(kHardBreakText)); }

using Spans = std::vector<FmtSpan>;

struct Para {
    Spans spans;
    Align align;
};

TEST(YdocBlocks, TypesettingBlocksOfEachExample) {
    using K = ChapterBlock::Kind;
    struct Row {
        const char* fixture;
        std::vector<ChapterBlock> blocks;
    };
    // This form is flat: each list item paragraph and each paragraph inside a time jump becomes a
    // paragraph block, with no trace of the list or the jump. A hard break splits a heading into
    // two blocks but stays a span inside a paragraph. An empty paragraph is kept as a block
    // without spans, and centred_heading comes out with align 0.
    const std::vector<Row> rows = {
        {"hello_world_break", {{K::Paragraph, {span("Hello"), hard_break(), bold("world")}, 0}}},
        {"empty_paragraph_and_rule", {{K::Paragraph, {}, 0}, {K::Separator, {}, 0}}},
        {"centred_heading", {{K::Paragraph, {span("Title")}, 0}}},
        {"list_two_items",
         {{K::Paragraph, {span("first")}, 0}, {K::Paragraph, {span("a")}, 0}, {K::Paragraph, {span("b")}, 0}}},
        {"bold_deletion_and_insertion", {{K::Paragraph, {bold("both"), span(" plain")}, 0}}},
        {"heading_with_break", {{K::Paragraph, {span("Top")}, 0}, {K::Paragraph, {span("Bottom")}, 0}}},
        {"ordered_list_nested",
         {{K::Paragraph, {span("one")}, 0},
          {K::Paragraph, {span("deep")}, 0},
          {K::Paragraph, {span("two")}, 0},
          {K::Paragraph, {span("j")}, 3},
          {K::Paragraph, {span("r")}, 2}}},
        {"tracked_changes",
         {{K::Paragraph, {span("kept "), span("removed"), span(" tail")}, 0}, {K::Paragraph, {span("last")}, 0}}},
        {"sections_basic",
         {{K::Paragraph, {span("Before the jump.")}, 0},
          {K::Paragraph, {span("First inside.")}, 0},
          {K::Paragraph, {span("Second inside.")}, 0},
          {K::Paragraph, {span("After it.")}, 0}}},
        {"other_root_only", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        auto got = extract_chapter_blocks_from_bytes(fixture_bytes(row.fixture));
        ASSERT_EQ(got.size(), row.blocks.size());
        for (size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(got[k].kind, row.blocks[k].kind);
            EXPECT_EQ(got[k].spans, row.blocks[k].spans);
            EXPECT_EQ(got[k].align, row.blocks[k].align);
        }
    }
}

TEST(YdocBlocks, PdfBlocksOfEachExample) {
    using K = PdfBlock::Kind;
    struct Row {
        const char* fixture;
        std::vector<PdfBlock> blocks;
    };
    // Unlike the chapter blocks, these keep lists whole: spans stays empty and items holds one
    // span list per entry, with paragraphs of the same entry joined by a " " span, as in "a", " ",
    // "b". The nested "deep" entry, a paragraph of its own among the chapter blocks, does not
    // appear here. A heading keeps its alignment (1 for centred_heading) and its hard break stays
    // inside the single block.
    const std::vector<Row> rows = {
        {"hello_world_break", {{K::Paragraph, {span("Hello"), hard_break(), bold("world")}, 0, {}}}},
        {"empty_paragraph_and_rule", {{K::Paragraph, {}, 0, {}}, {K::Rule, {}, 0, {}}}},
        {"centred_heading", {{K::Paragraph, {span("Title")}, 1, {}}}},
        {"list_two_items", {{K::BulletList, {}, 0, {{span("first")}, {span("a"), span(" "), span("b")}}}}},
        {"bold_deletion_and_insertion", {{K::Paragraph, {bold("both"), span(" plain")}, 0, {}}}},
        {"heading_with_break", {{K::Paragraph, {span("Top"), hard_break(), span("Bottom")}, 0, {}}}},
        {"ordered_list_nested",
         {{K::OrderedList, {}, 0, {{span("one")}, {span("two")}}},
          {K::Paragraph, {span("j")}, 3, {}},
          {K::Paragraph, {span("r")}, 2, {}}}},
        {"bullet_list", {{K::BulletList, {}, 0, {{span("apple")}, {span("pear")}}}}},
        {"other_root_only", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        auto got = extract_pdf_blocks_from_bytes(fixture_bytes(row.fixture));
        ASSERT_EQ(got.size(), row.blocks.size());
        for (size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(got[k].kind, row.blocks[k].kind);
            EXPECT_EQ(got[k].spans, row.blocks[k].spans);
            EXPECT_EQ(got[k].align, row.blocks[k].align);
            EXPECT_EQ(got[k].items, row.blocks[k].items);
        }
    }
}

TEST(YdocBlocks, EveryFormattingFlag) {
    auto blocks = extract_pdf_blocks_from_bytes(fixture_bytes("every_flag"));
    ASSERT_EQ(blocks.size(), 1u);
    const Spans& s = blocks[0].spans;
    // The checks below go by position, one formatted run per span, so the order of runs in the
    // fixture matters. Span 6 carries both the font size and the font family.
    ASSERT_EQ(s.size(), 9u);
    EXPECT_TRUE(s[0].bold);
    EXPECT_TRUE(s[1].italic);
    EXPECT_TRUE(s[2].underline);
    EXPECT_TRUE(s[3].strike);
    EXPECT_TRUE(s[4].superscript);
    EXPECT_TRUE(s[5].subscript);
    EXPECT_EQ(s[6].font_size, std::optional<std::string>("14pt"));
    EXPECT_EQ(s[6].font_family, std::optional<std::string>("Serif"));
    EXPECT_EQ(s[7], span("code"));  // code and link marks are not formatting here
    EXPECT_EQ(s[8], span("link"));
}

TEST(YdocBlocks, UndecodableBytesGiveNoBlocks) {
    // Claims 5 clients, then 0xff 0x01 reads as 127 + 128 = 255 structs for the first one, and the
    // data ends there.
    const std::vector<uint8_t> garbage = {0x05, 0xff, 0x01};
    EXPECT_TRUE(extract_chapter_blocks_from_bytes(garbage).empty());
    EXPECT_TRUE(extract_pdf_blocks_from_bytes(garbage).empty());
    // Zero bytes give the same empty list, so a caller cannot tell an empty document from an
    // undecodable one by this result.
    EXPECT_TRUE(extract_chapter_blocks_from_bytes({}).empty());
}

}  // namespace
}  // namespace tlw::ydoc
