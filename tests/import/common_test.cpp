// The pieces every reader shares: run normalisation, block text, heading style names, attribute
// values, the format by path, entries read as text and the JSON of the answer.
#include <gtest/gtest.h>

#include "import/import.hpp"
#include "show.hpp"
#include "support/expect_error.hpp"

namespace tlw::import {
namespace {

using testing::make_archive;
using testing::show_runs;

ImportRun plain(std::string text) { return ImportRun{std::move(text)}; }
ImportRun bold(std::string text) {
    ImportRun run{std::move(text)};
    run.bold = true;
    return run;
}
ImportBlock plain_block(std::string text) {
    ImportBlock block;
    block.text = std::move(text);
    return block;
}
ImportRun italic(std::string text) {
    ImportRun run{std::move(text)};
    run.italic = true;
    return run;
}

TEST(NormalizeRuns, CollapsesWhiteSpaceAcrossRuns) {
    struct Case {
        std::vector<ImportRun> runs;
        std::string expected;
    };
    const Case cases[] = {
        // a bold " Hello ", an italic "  world" and a plain " " become two runs
        {{bold(" Hello "), italic("  world"), plain(" ")}, "{b:Hello }{i:world}"},
        // only white space: every run vanishes
        {{plain(" \t"), bold("\n"), plain("")}, ""},
        // the Unicode White_Space list, a stretch spanning runs collapsing in the run where it starts
        {{plain("a\u00A0\u3000"), bold("\u2028\u205Fb"), plain("\u0085c\u202F")}, "a {b:b} c"},
        // a zero-width space is no white space
        {{plain("a\u200Bb")}, "a\u200Bb"},
        // trailing spaces leave the last run; a last run of spaces goes altogether
        {{plain("a"), bold("  ")}, "a"},
        {{plain("end "), italic("\t")}, "end"},
        // equal neighbours are not merged
        {{plain("one "), plain("two")}, "one two"},
    };
    for (const auto& c : cases) EXPECT_EQ(show_runs(normalize_runs(c.runs)), c.expected) << c.expected;
}

TEST(BlockText, RunsJoinedOrTheGatheredTextCollapsed) {
    EXPECT_EQ(block_text_from_runs({bold("Hello "), italic("world")}, "ignored"), "Hello world");
    EXPECT_EQ(block_text_from_runs({}, "  a \t b\u00A0 c  "), "a b c");
    EXPECT_EQ(block_text_from_runs({}, " \n "), "");
    EXPECT_EQ(block_text_from_runs({}, ""), "");
}

TEST(HeadingStyle, NamesThatBeginWithHeadingOrAreTitles) {
    for (const char* name : {"Title", "HEADING", "Heading1", "heading 2", "Heading Char", "subtitle", "TITLE"})
        EXPECT_TRUE(is_heading_style(name)) << name;
    for (const char* name : {"Titles", "Head", "Subtitle 2", "Chapter Title", "", "Normal"})
        EXPECT_FALSE(is_heading_style(name)) << name;
}

TEST(AttrValue, ExactQualifiedNameAndRawValue) {
    xml::Reader reader(R"(<a x="a&amp;b" w:x="2" y='&#65;'/>)");
    xml::Event e = reader.next();
    EXPECT_EQ(attr_value(e.attributes, "x"), "a&amp;b");
    EXPECT_EQ(attr_value(e.attributes, "w:x"), "2");
    EXPECT_EQ(attr_value(e.attributes, "y"), "&#65;");
    EXPECT_EQ(attr_value(e.attributes, "X"), std::nullopt);
    EXPECT_EQ(attr_value(e.attributes, ":x"), std::nullopt);
}

// The bounds hold at their exact size and refuse one byte more, each with its own text.
TEST(ImportBudget, RefusesPastEitherBound) {
    ImportBudget budget;
    budget.read(max_import_read);
    EXPECT_ERROR_TEXT(budget.read(1), "The file is too large to import: its documents expand to more than 512 MB.");

    ImportBudget text;
    ImportBlock half;
    half.text.assign(max_import_text / 2, 'a');
    text.keep(half);
    text.keep(half);
    EXPECT_ERROR_TEXT(text.keep(plain_block("a")),
                      "The file is too large to import: it holds more than 64 MB of text.");
}

TEST(FormatOfPath, LowerCasedEnding) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/home/a/Book.DOCX", "docx"},
        {"/home/a/book.odt", "odt"},
        {"Book.Epub", "epub"},
        {".odt", "odt"},
        {".docx", "docx"},
        {"/a/book.doc", std::nullopt},
        {"/a/book.txt", std::nullopt},
        {"/a/book", std::nullopt},
        {"docx", std::nullopt},
        {"/a/book.docx/", std::nullopt},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(format_of_path(path), format) << path;
}

TEST(ReadZipText, MissingUnreadableAndText) {
    zip::Bytes bytes = make_archive({{"a.xml", "<a>é</a>"}, {"bad.xml", "\xff\xfe"}});
    zip::Reader archive = zip::Reader::open_memory(bytes);
    EXPECT_EQ(read_zip_text(archive, "a.xml").view(), "<a>é</a>");
    EXPECT_ERROR_TEXT(read_zip_text(archive, "A.xml"), "missing A.xml: No such file");
    EXPECT_ERROR_TEXT(read_zip_text(archive, "bad.xml"), "read bad.xml: not valid UTF-8");
}

TEST(ImportJson, CamelCaseKeysInOrder) {
    ImportResult result;
    ImportBlock block{"Hi", {bold("Hi")}, "Heading1", true, true};
    result.blocks.push_back(block);
    result.breaks.push_back({0, "heading", "Hi"});
    result.method = "heading";
    result.format = "docx";
    EXPECT_EQ(to_json(result).dump(),
              R"({"blocks":[{"text":"Hi","runs":[{"text":"Hi","bold":true,"italic":false,"underline":false,)"
              R"("strike":false,"superscript":false,"subscript":false}],"style":"Heading1","pageBreakBefore":true,)"
              R"("isHeading":true}],"breaks":[{"blockIndex":0,"source":"heading","title":"Hi"}],"method":"heading",)"
              R"("format":"docx"})");
    EXPECT_EQ(answer_text(result), to_json_text(to_json(result)));
}

TEST(ImportJson, AnswerTextIsTheTextOfTheRecords) {
    // Quotes, a backslash, control characters and non-ASCII text, in every string of the answer;
    // several blocks and runs for the separators, and an empty result.
    ImportRun odd{"\"q\" \\ \x01\tó"};
    odd.superscript = true;
    ImportResult result;
    result.blocks.push_back(ImportBlock{"\"q\" \\ \x01\tó", {odd, italic("é")}, "Héading \"x\"", false, false});
    result.blocks.push_back(ImportBlock{"", {}, "Normal", false, false});
    result.breaks.push_back({1, "pattern", "\"Ch\" ✓"});
    result.breaks.push_back({12345678901ull, "pattern", ""});
    result.method = "pattern";
    result.format = "epub";
    EXPECT_EQ(answer_text(result),
              R"({"blocks":[{"text":"\"q\" \\ \u0001\tó","runs":[{"text":"\"q\" \\ \u0001\tó","bold":false,)"
              R"("italic":false,"underline":false,"strike":false,"superscript":true,"subscript":false},)"
              R"({"text":"é","bold":false,"italic":true,"underline":false,"strike":false,"superscript":false,)"
              R"("subscript":false}],"style":"Héading \"x\"","pageBreakBefore":false,"isHeading":false},)"
              R"({"text":"","runs":[],"style":"Normal","pageBreakBefore":false,"isHeading":false}],)"
              R"("breaks":[{"blockIndex":1,"source":"pattern","title":"\"Ch\" ✓"},)"
              R"({"blockIndex":12345678901,"source":"pattern","title":""}],"method":"pattern","format":"epub"})");
    EXPECT_EQ(answer_text(result), to_json_text(to_json(result)));
    EXPECT_EQ(answer_text(ImportResult{}), R"({"blocks":[],"breaks":[],"method":"","format":""})");
}

TEST(ImportBudget, RunsCountedUpToTheBound) {
    ImportBudget budget;
    for (std::size_t i = 0; i < max_import_runs; ++i) budget.run();
    EXPECT_ERROR_TEXT(budget.run(),
                      "The file is too large to import: it holds more than 2,500,000 runs of formatting.");
}

}  // namespace
}  // namespace tlw::import
