// The pipeline's pure parts: the widow settings read from a profile, the section and paragraph
// pages taken from a compiled document, and the JSON of an answer.
#include <gtest/gtest.h>

#include "format/pipeline.hpp"

namespace tlw::format {
namespace {

TEST(WidowSettings, OnlyABooleanAndAWholeNumberCount) {
    struct Row {
        std::string json;
        bool fix_widows;
        std::uint64_t max_lines;
    };
    // A value of another kind gives the default, true or 3. Both 0 and the largest 64-bit unsigned
    // number are taken as they stand, with no upper bound, while 2.0 gives 3 because JSON reads it
    // as a floating-point number.
    const Row rows[] = {
        {"", true, 3},
        {"{}", true, 3},
        {"not json", true, 3},
        {R"({"fix_widows": false, "widow_max_lines": 0})", false, 0},
        {R"({"fix_widows": true, "widow_max_lines": 5})", true, 5},
        {R"({"fix_widows": "false"})", true, 3},
        {R"({"widow_max_lines": 2.0})", true, 3},
        {R"({"widow_max_lines": -1})", true, 3},
        {R"({"widow_max_lines": "2"})", true, 3},
        {R"({"widow_max_lines": 18446744073709551615})", true, 18446744073709551615ull},
    };
    for (const auto& row : rows) {
        db::FormatProfile profile;
        profile.paragraph_json = row.json;
        WidowSettings w = widow_settings(profile);
        EXPECT_EQ(w.fix_widows, row.fix_widows) << row.json;
        EXPECT_EQ(w.widow_max_lines, row.max_lines) << row.json;
    }
}

TEST(SectionPages, FoundLabelsOnceMissingAndSharedOnesLeftOut) {
    CompiledDocument doc;
    doc.page_count = 5;
    doc.labels = {"tlw-fp-1", "tlw-ch-1", "tlw-ch-2", "tlw-ch-3"};
    doc.label_pages = {0, 2, std::nullopt, 2};  // tlw-ch-2: missing or carried twice
    doc.paragraph_pages = {2, 3, std::nullopt};
    // The list asks for tlw-ch-1 twice and for a label the document lacks. The repeat gives one
    // entry and a label without a page gives none, while two labels on the same page, 2, both
    // stay.
    const SectionPages pages =
        resolve_section_pages(doc, {"tlw-ch-1", "tlw-fp-1", "tlw-ch-1", "tlw-ch-2", "tlw-ch-3", "tlw-other"});
    EXPECT_EQ(pages, (SectionPages{{"tlw-fp-1", 0}, {"tlw-ch-1", 2}, {"tlw-ch-3", 2}}));

    using P = std::optional<std::uint64_t>;
    // The result has as many entries as asked for: three are recorded, so the fourth is empty.
    EXPECT_EQ(paragraph_pages(doc, 4), (std::vector<P>{2, 3, std::nullopt, std::nullopt}));
    EXPECT_TRUE(paragraph_pages(doc, 0).empty());
}

TEST(CompileResultJson, TheEmptyAnswerAndKeyOrder) {
    // Comparing the dumped text, not parsed values, also fixes the order of the keys and that
    // times print as 0.0 and counts as 0.
    EXPECT_EQ(to_json(CompileResult{}).dump(),
              R"({"page_count":0,"timing":{"db_load_ms":0.0,"ydoc_extract_ms":0.0,"markup_build_ms":0.0,)"
              R"("typst_compile_ms":0.0,"total_ms":0.0,"page_count":0,"chapter_count":0,"markup_len":0},)"
              R"("section_pages":{},"depth":{"fix_widows":false,"widow_max_lines":0,"widows":0,"pages":[]}})");
    // One widow under a limit of 3 lines: page 7, which holds 2.
    DepthReport report{true, 3, 1, {{7, 2}}};
    EXPECT_EQ(to_json(report).dump(),
              R"({"fix_widows":true,"widow_max_lines":3,"widows":1,"pages":[{"page":7,"lines":2}]})");
}

}  // namespace
}  // namespace tlw::format
