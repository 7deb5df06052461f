// The document spine: inputs to derived values, the order of the document, page setup, costs,
// sections and labels, the paragraph numbering and the heading rules.
#include "format/generator.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "format/settings_map.hpp"
#include "generator_support.hpp"

namespace tlw::format {
namespace {

using namespace testing;

// What follows the four values in the preamble. Both functions round a height up to whole pitches
// so that the text after it returns to the line grid. With pitch 15.4 and gap 4.4, an opening 40pt
// high gives ceil(44.4 / 15.4) = 3 and a block of 3 * 15.4 - 4.4 = 41.8pt. The 0.001 keeps a
// height that already fits from gaining a line through rounding error. A band also reserves the
// text size and two gaps, and top-weight decides how much of the spare height goes above its
// content.
const std::string kSnapDefinitionsTail =
    "#let tlw-snap-open(body) = context {\n"
    "  let m = measure(body, width: tlw-tw).height\n"
    "  let n = calc.max(1, calc.ceil((m + tlw-gap) / tlw-pitch - 0.001))\n"
    "  block(width: 100%, height: n * tlw-pitch - tlw-gap, body)\n"
    "}\n"
    "#let tlw-snap-band(body, sticky: false, pad: 0pt, top-weight: 0.5) = context {\n"
    "  let m = measure(body, width: tlw-tw).height\n"
    "  let cost = tlw-size + 2 * tlw-gap\n"
    "  let n = calc.max(1, calc.ceil((m + pad + cost) / tlw-pitch - 0.001))\n"
    "  let h = n * tlw-pitch - cost\n"
    "  block(width: 100%, height: h, sticky: sticky)[\n"
    "    #v((h - m) * top-weight)\n"
    "    #body\n"
    "  ]\n"
    "}\n"
    "\n";

// The rule expected for a heading level when the headings category is empty; the levels differ
// only in number and size. The pad is 2.3 times the 11pt body size whatever the heading's own
// size, and 0.652... is 1.5 / 2.3, which matches 1.5em above the heading and 0.8em below it.
std::string heading_rule(int level, const std::string& size) {
    return "#show heading.where(level: " + std::to_string(level) +
           "): it => {\n"
           "  tlw-snap-band(pad: 25.299999999999997pt, top-weight: 0.6521739130434783)[\n"
           "  #{\n"
           "    set text(size: " +
           size +
           "pt)\n"
           "    set text(top-edge: 0.75em, bottom-edge: -0.25em)\n"
           "    set text(weight: \"bold\")\n"
           "    align(left, it.body)\n"
           "  }\n"
           "  ]\n"
           "}\n\n";
}

// Pins the complete output for default settings, so a change in the order of the parts or in a
// default shows up here first. The other tests look at parts of the document.
TEST(BuildTypstMarkup, WholeDocumentOfTheEmptyProfile) {
    Book book;
    // The asterisks show that book texts are escaped as content, and the empty third text shows
    // that a missing series name still gets its definition, with empty brackets.
    book.texts = {"The *Book*", "A. Author", "", "2"};
    // The id 5 differs from the chapter's position on purpose: the label is built from the id.
    book.chapters = {chapter(5, "One", {para("Hello."), para("Again.")})};
    GeneratedMarkup out = book.build();

    // Lengths are printed at full double precision, so 11 * 1.4 appears as 15.399999999999999. The
    // gap is pitch less size, the text width is 6 - 0.625 - 0.875 = 4.5in, and the edges of the
    // text are 0.75 and -0.25 of the size, 8.25pt and -2.75pt. The chapter's first paragraph loses
    // its indent but is numbered like the next.
    const std::string expected =
        "#let tlw-pitch = 15.399999999999999pt\n"
        "#let tlw-size = 11pt\n"
        "#let tlw-gap = 4.399999999999999pt\n"
        "#let tlw-tw = 4.5in\n" +
        kSnapDefinitionsTail +
        "#show heading: set block(above: 4.399999999999999pt, below: 4.399999999999999pt)\n"
        "#show heading.where(level: 1): it => {}\n\n" +
        heading_rule(2, "16") + heading_rule(3, "13") + heading_rule(4, "11") +
        "#let tlw-book-title = [The \\*Book\\*]\n"
        "#let tlw-author-name = [A. Author]\n"
        "#let tlw-series-name = []\n"
        "#let tlw-series-number = [2]\n\n"
        "#set page(\n  width: 6in,\n  height: 9in,\n"
        "  margin: (top: 0.875in, bottom: 0.875in, outside: 0.625in, inside: 0.875in),\n)\n\n"
        "#set par(first-line-indent: 1.5em, spacing: 4.399999999999999pt)\n"
        "#set block(spacing: 4.399999999999999pt)\n"
        "#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))\n\n"
        "#set page(numbering: none)\n\n"
        "#[#metadata(none) <tlw-ch-5>]\n"
        "#heading(level: 1, outlined: true)[One]\n"
        "#tlw-snap-open[\n"
        "#v(66pt)\n"
        "#align(center)[\n  #{\n    set text(size: 18pt)\n    [One]\n  }\n]\n"
        "#v(33pt)\n"
        "]\n"
        "#[\n"
        "#set text(font: \"Liberation Serif\", size: 11pt, top-edge: 8.25pt, bottom-edge: -2.75pt, hyphenate: true)\n"
        "#set par(leading: 4.399999999999999pt, first-line-indent: 1.5em, justify: true, spacing: "
        "4.399999999999999pt)\n"
        "#par(first-line-indent: 0em)[#metadata(none) <tlw-par-0>Hello.]\n\n"
        "#metadata(none) <tlw-par-1>Again.\n\n"
        "]\n";
    EXPECT_EQ(out.markup, expected);
    EXPECT_EQ(out.labels, std::vector<std::string>{"tlw-ch-5"});
    // The opening paragraph counts too, since without a drop cap it carries a number.
    EXPECT_EQ(out.paragraph_count, 2u);
    EXPECT_TRUE(out.images.empty());
}

// The generator needs no project: a source built by hand sets its images from the table, and an
// image the table does not hold is left out (the scene break falls back to its asterisks).
TEST(BuildTypstMarkup, SourceBuiltByHandWithoutAProject) {
    // Four bytes are enough, because the test only checks that the same bytes come out again.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G'};
    BookSource source;
    source.trim_width_in = 6;
    source.trim_height_in = 9;
    source.settings.breaks.style = "image";
    // Image 8 is named here but not put in the table below, which forces the fallback.
    source.settings.breaks.image_id = 8;
    source.front_pages = {page(1)};
    source.front_pages[0].page_role = "map";
    // The page refers to its image through its JSON content, while the break style uses a settings
    // field. referenced_image_ids has to look in both places.
    source.front_pages[0].content = R"({"image_id": 7})";
    source.chapters = {chapter(3, "One", {para("Before."), scene_break(), para("After.")})};
    source.images.emplace(7, stored_image(png, "image/png"));
    // Ids are collected whether or not the table holds them, as the table is read from this very
    // list in the pipeline's order of work.
    EXPECT_EQ(referenced_image_ids(source), (std::set<std::int64_t>{7, 8}));

    const GeneratedMarkup out = build_typst_markup(source, {});
    // The path comes from the table entry, so the test does not fix how it is formed. The markup
    // and the list of output files must agree on it.
    const std::string& path = source.images.at(7).file.path;
    EXPECT_NE(out.markup.find("[#image(\"" + path + "\", width: 100%, height: auto)]"), std::string::npos);
    EXPECT_NE(out.markup.find("#align(center)[\\* \\* \\*]"), std::string::npos);
    // Only the image that the table holds is handed on; the id without an entry adds no file.
    EXPECT_EQ(out.images, (ImageFiles{{path, png}}));
    // A second build from the same source gives the same text, so building neither uses up the
    // source nor depends on an earlier run.
    EXPECT_EQ(build_typst_markup(source, {}).markup, out.markup);
}

// A stored category that cannot be read must not stop a book from being built. It has to act
// exactly like "{}", which is what the default profile holds.
TEST(BuildTypstMarkup, CategoriesThatAreNotObjectsReadAsEmpty) {
    Book book;
    book.chapters = {chapter(1, "One", {para("x")})};
    const std::string reference = book.build().markup;
    // The list mixes blank text, valid JSON of the wrong kind and broken JSON, as these can fail
    // at different steps of the reading.
    for (std::string text : {"", "  ", "[1,2]", "\"text\"", "not json", "null", "{\"a\":"}) {
        // All seven columns get the bad text at once, and the next pass overwrites them, so one
        // Book serves the whole loop.
        for (auto* column : {&book.profile.chapter_headings_json, &book.profile.paragraph_json,
                             &book.profile.headings_json, &book.profile.breaks_json, &book.profile.print_layout_json,
                             &book.profile.typography_json, &book.profile.header_footer_json}) {
            *column = text;
        }
        EXPECT_EQ(book.build().markup, reference) << text;
    }
}

// Space around an object is accepted, but other text after it is not: "{} x" gives an empty
// object, not the part that could be read. A string that contains "{}" is still a string.
TEST(ParseCategoryJson, OnlyObjectsGiveMembers) {
    EXPECT_EQ(parse_category_json(" {\"a\": 1} "), (json{{"a", 1}}));
    for (std::string text : {"", " \n", "[]", "3", "true", "null", "\"{}\"", "{", "{} x"}) {
        EXPECT_EQ(parse_category_json(text), json::object()) << text;
    }
}

// The readers do not convert between kinds. A value of the wrong kind gives nullopt, just as a
// missing one does, which lets the caller fall back to its default.
TEST(SettingReaders, Kinds) {
    // The big value is 2^64 - 1, which does not fit a signed 64-bit integer. get_integer must
    // refuse it, as a plain cast would turn it into -1.
    const json m = {{"n", 2}, {"f", 2.5}, {"b", true}, {"t", " x "}, {"big", 18446744073709551615ULL}};
    EXPECT_EQ(get_number(m, "n"), 2.0);
    EXPECT_EQ(get_number(m, "f"), 2.5);
    EXPECT_EQ(get_number(m, "t"), std::nullopt);
    EXPECT_EQ(get_integer(m, "n"), 2);
    // A fraction is refused, not rounded, so 2.5 does not become 2 or 3.
    EXPECT_EQ(get_integer(m, "f"), std::nullopt);
    EXPECT_EQ(get_integer(m, "big"), std::nullopt);
    EXPECT_EQ(get_flag(m, "b"), true);
    EXPECT_EQ(get_flag(m, "n"), std::nullopt);
    // Text comes back with its spaces; trimming is left to whoever uses it.
    EXPECT_EQ(get_text(m, "t"), " x ");
    EXPECT_EQ(get_text(m, "missing"), std::nullopt);
}

// The lines of the markup that start with `prefix`.
std::string line_with(const std::string& markup, const std::string& prefix) {
    // Returns the first match alone, from the prefix up to the newline, or an empty string if
    // there is none. The prefix is found wherever it stands, so it needs enough of the line, such
    // as its leading spaces, to be unambiguous.
    auto at = markup.find(prefix);
    if (at == std::string::npos) return "";
    return markup.substr(at, markup.find('\n', at) - at);
}

// Checks the numbers worked out from the settings, one markup line at a time, so that a row states
// only the lines its settings affect.
TEST(BuildTypstMarkup, DerivedValuesAndPageSetup) {
    // Four categories as JSON, then complete lines of the markup. A line's own beginning serves as
    // its search key.
    struct Case {
        std::string paragraph;
        std::string print_layout;
        std::string typography;
        std::string header_footer;
        std::vector<std::string> lines;
    };
    // A bleed of 0.125in adds to the width once and to the height twice, 6.125 by 9.25in. The
    // paragraph gap is a whole number of pitches less the text size, so for n = 3 it is 3 * 15.4 -
    // 11 = 35.2pt. A shrunk margin is 0.875 * 0.6 = 0.525in, while 0.5 * 0.6 = 0.3in is raised to
    // 0.375in. In the cost rows, 99 hyphens, 3.0 in place of 3, and a number for the
    // aggressiveness each give the default costs.
    const Case cases[] = {
        // Bleed without its size takes 0.125 in; the inside margin does not grow.
        {"{}",
         R"({"bleed_enabled": true})",
         "{}",
         "{}",
         {"  width: 6.125in,", "  height: 9.25in,",
          "  margin: (top: 1in, bottom: 1in, outside: 0.75in, inside: 0.875in),", "#let tlw-tw = 4.5in"}},
        {"{}",
         R"({"bleed_enabled": false, "bleed_in": 0.5, "margin_top_in": 1, "margin_inside_in": 0.5})",
         "{}",
         "{}",
         {"  margin: (top: 1in, bottom: 0.875in, outside: 0.625in, inside: 0.5in),", "#let tlw-tw = 4.875in"}},
        // Spaced paragraphs: no indent, gap from spacing_em.
        {R"({"paragraph_style": "spaced", "spacing_em": 0.5})",
         "{}",
         "{}",
         "{}",
         {"#let tlw-pitch = 15.399999999999999pt", "#let tlw-gap = 4.399999999999999pt",
          "#set par(first-line-indent: 0em, spacing: 4.399999999999999pt)"}},
        // A gap of two lines: n = 3.
        {R"({"paragraph_style": "both", "spacing_em": 2.8, "indent_em": 2})",
         "{}",
         "{}",
         "{}",
         {"#let tlw-gap = 35.199999999999996pt", "#set par(first-line-indent: 2em, spacing: 35.199999999999996pt)"}},
        // A gap nearest to no line still gives one pitch.
        {R"({"paragraph_style": "spaced", "spacing_em": -1})",
         "{}",
         "{}",
         "{}",
         {"#let tlw-gap = 4.399999999999999pt"}},
        // Unknown style: no indent, the line-spacing gap.
        {R"({"paragraph_style": "Indented"})",
         "{}",
         R"({"font": "Gentium", "size_pt": 10, "line_spacing": 1.5})",
         "{}",
         {"#let tlw-pitch = 15pt", "#let tlw-size = 10pt", "#let tlw-gap = 5pt",
          "#set par(first-line-indent: 0em, spacing: 5pt)"}},
        // No header or footer: the margins shrink to 0.6 of themselves, not below 0.375 in.
        {"{}",
         R"({"margin_bottom_in": 0.5})",
         "{}",
         R"({"extend_no_header": true, "extend_no_footer": true})",
         {"  margin: (top: 0.525in, bottom: 0.375in, outside: 0.625in, inside: 0.875in),"}},
        // A header keeps its margin.
        {"{}",
         "{}",
         "{}",
         R"({"extend_no_header": true, "slots": {"recto_header_left": {"content": ""}}})",
         {"  margin: (top: 0.875in, bottom: 0.875in, outside: 0.625in, inside: 0.875in),"}},
        // Costs.
        {"{}", "{}", "{}", "{}", {"#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))"}},
        {R"({"hyphen_aggressiveness": "low", "max_consecutive_hyphens": 2, "last_line_min_chars": 0})",
         "{}",
         "{}",
         "{}",
         {"#set text(costs: (hyphenation: 576%, runt: 0%, widow: 0%, orphan: 0%))"}},
        {R"({"hyphen_aggressiveness": "high", "max_consecutive_hyphens": 3, "last_line_min_chars": 3})",
         "{}",
         "{}",
         "{}",
         {"#set text(costs: (hyphenation: 47%, runt: 100%, widow: 0%, orphan: 0%))"}},
        {R"({"max_consecutive_hyphens": 4, "last_line_min_chars": 8})",
         "{}",
         "{}",
         "{}",
         {"#set text(costs: (hyphenation: 115%, runt: 260%, widow: 0%, orphan: 0%))"}},
        {R"({"max_consecutive_hyphens": 99, "last_line_min_chars": 5})",
         "{}",
         "{}",
         "{}",
         {"#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))"}},
        {R"({"max_consecutive_hyphens": 3.0, "hyphen_aggressiveness": 1})",
         "{}",
         "{}",
         "{}",
         {"#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))"}},
    };
    for (const auto& c : cases) {
        // The books have no chapters, so the first text rule in the markup is the one with the
        // costs; the rules inside headings are written without the #.
        Book book;
        book.profile.paragraph_json = c.paragraph;
        book.profile.print_layout_json = c.print_layout;
        book.profile.typography_json = c.typography;
        book.profile.header_footer_json = c.header_footer;
        const std::string markup = book.build().markup;
        for (const auto& line : c.lines) {
            // The search key runs up to and including the first colon, equals sign or bracket, for
            // example "  width:" or "#let tlw-tw =". A wrong value therefore shows up as the line
            // actually written, and a missing line as an empty string.
            EXPECT_EQ(line_with(markup, line.substr(0, line.find_first_of(":=(") + 1)), line)
                << c.paragraph << c.print_layout << c.typography << c.header_footer;
        }
    }
}

// Sizes the engine cannot lay out never reach the page setup: the trim is held to 2 … 24 in, and
// margins that leave less than an inch of text, across or down, shrink in proportion until they
// leave one; the running heads' insets keep half the text width. Whatever is stored, the markup
// holds finite lengths only.
TEST(BuildTypstMarkup, PageGeometryTheEngineCanLayOut) {
    // The trim and top margin are numbers that go straight into the profile's columns. That allows
    // an infinite margin, which JSON cannot express; the other margins come as JSON.
    struct Case {
        double trim_width;
        double trim_height;
        double margin_top;
        const char* print_layout;
        const char* header_footer;
        std::vector<std::string> lines;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Insets of 10 and 30in, far wider than the text, with a slot in use so that the header is
    // written at all.
    const char* header = R"({"margin_left_in": 10, "margin_right_in": 30,
                             "slots": {"recto_header_center": {"content": "book_title"}}})";
    // In the first row a 2in page leaves 1in for margins, so 3 and 1 become 0.75 and 0.25. A
    // single margin is held to 10in before the scaling: 100 and 10 end up equal at 2.5, and the
    // infinite top gives 10 * 8 / 10.875 = 7.356in. The insets work alike: half of the 4.5in text
    // width is 2.25in, shared as 1.125in on either side. A negative bleed adds nothing to the
    // page.
    const Case cases[] = {
        {0,
         -6,
         0.875,
         R"({"margin_top_in": 3, "margin_bottom_in": 1, "margin_outside_in": 1.5, "margin_inside_in": 0.5})",
         "{}",
         {"  width: 2in,", "  height: 2in,",
          "  margin: (top: 0.75in, bottom: 0.25in, outside: 0.75in, inside: 0.25in),", "#let tlw-tw = 1in"}},
        {1e308,
         1e-300,
         0.875,
         R"({"margin_top_in": 0, "margin_bottom_in": 0})",
         "{}",
         {"  width: 24in,", "  height: 2in,", "  margin: (top: 0in, bottom: 0in, outside: 0.625in, inside: 0.875in),"}},
        {6,
         9,
         0.875,
         R"({"margin_outside_in": 100, "margin_inside_in": 10})",
         "{}",
         {"  margin: (top: 0.875in, bottom: 0.875in, outside: 2.5in, inside: 2.5in),", "#let tlw-tw = 1in"}},
        // The bleed grows the page; the margins are fitted to the trim before it is added.
        {6,
         9,
         0.875,
         R"({"margin_outside_in": 100, "margin_inside_in": 10, "bleed_enabled": true, "bleed_in": -5})",
         "{}",
         {"  width: 6in,", "  margin: (top: 0.875in, bottom: 0.875in, outside: 2.5in, inside: 2.5in),"}},
        {6, 9, inf, "{}", "{}", {"  margin: (top: 7.35632183908046in, bottom: 0.6436781609195402in,"}},
        {6, 9, 1e308, "{}", header, {"      pad(left: 1.125in, right: 1.125in,"}},
        // Sizes that fit are kept.
        {5.5, 8.5, 0.875, R"({"margin_outside_in": 0.5})", header, {"  width: 5.5in,", "  height: 8.5in,"}},
    };
    for (const auto& c : cases) {
        Book book;
        book.profile.trim_width_in = c.trim_width;
        book.profile.trim_height_in = c.trim_height;
        book.profile.margin_top_in = c.margin_top;
        book.profile.print_layout_json = c.print_layout;
        book.profile.header_footer_json = c.header_footer;
        // The chapter brings the text settings into the markup as well, so the search for bad
        // lengths covers them.
        book.chapters = {chapter(1, "One", {para("Words.")})};
        const std::string markup = book.build().markup;
        // Names the row in each failure below, since several rows expect similar lines.
        SCOPED_TRACE(std::string(c.print_layout) + " trim " + std::to_string(c.trim_width));
        for (const auto& line : c.lines) EXPECT_NE(markup.find(line), std::string::npos) << line;
        // Each text is a non-finite number as it would be printed with its unit, so "infin" is an
        // infinite length in inches. Searching with the unit avoids hits in ordinary words.
        for (const char* bad : {"infin", "infpt", "nanin", "nanpt", "infem", "nanem"}) {
            EXPECT_EQ(markup.find(bad), std::string::npos) << bad;
        }
    }
}

// Typography settings replace the profile's font values: 12 * 1.5 gives a pitch of 18pt and a
// leading of 6pt, with text edges at 9 and -3pt. The quotes in the font name are escaped inside
// the literal, and a chapter without blocks still gets its settings and closing bracket.
TEST(BuildTypstMarkup, ChapterTextSettings) {
    Book book;
    book.profile.print_layout_json = R"({"justify": false, "hyphens": false})";
    book.profile.typography_json = R"({"font": "My \"Font\"", "size_pt": 12, "line_spacing": 1.5})";
    book.chapters = {chapter(1, "One")};
    const std::string markup = book.build().markup;
    EXPECT_NE(markup.find("#[\n#set text(font: \"My \\\"Font\\\"\", size: 12pt, top-edge: 9pt, bottom-edge: -3pt, "
                          "hyphenate: false)\n#set par(leading: 6pt, first-line-indent: 1.5em, justify: false, "
                          "spacing: 6pt)\n]\n"),
              std::string::npos)
        << markup;
}

// Labels follow the order of the document: front pages, chapters, back pages. They use each item's
// id, and pages and chapters have different prefixes, so equal ids do not clash.
TEST(BuildTypstMarkup, SectionsAndLabels) {
    Book book;
    book.front = {page(11), page(12)};
    book.back = {page(13)};
    book.chapters = {chapter(1, "One"), chapter(2, "Two")};
    GeneratedMarkup out = book.build();
    EXPECT_EQ(out.labels, (std::vector<std::string>{"tlw-fp-11", "tlw-fp-12", "tlw-ch-1", "tlw-ch-2", "tlw-fp-13"}));
    const std::string& m = out.markup;
    // No slot has content: numbering none everywhere, no counters, no switch-offs.
    EXPECT_NE(m.find("#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))\n\n"
                     "#set page(numbering: none)\n\n"
                     "#[#metadata(none) <tlw-fp-11>]\n#pagebreak()\n\n"
                     "#[#metadata(none) <tlw-fp-12>]\n#pagebreak()\n\n"
                     "#set page(numbering: none)\n\n"
                     "#[#metadata(none) <tlw-ch-1>]\n"),
              std::string::npos);
    // The page break goes between the chapters, after the closing bracket of the first, so a new
    // page starts before the second chapter's label.
    EXPECT_NE(m.find("]\n#pagebreak()\n\n#[#metadata(none) <tlw-ch-2>]\n"), std::string::npos);
    // With no running heads to switch off, the back matter sets nothing; its section leaves just
    // an extra blank line before the label.
    EXPECT_TRUE(m.ends_with("]\n#pagebreak()\n\n\n#[#metadata(none) <tlw-fp-13>]\n#pagebreak()\n\n"));
    // Without a page number in a slot, the counter is neither shown nor reset.
    EXPECT_EQ(m.find("counter(page)"), std::string::npos);
    EXPECT_EQ(m.find("footer"), std::string::npos);
}

// A page number in one slot is enough to number the book: roman for front and back matter, arabic
// for the chapters, each starting again from 1.
TEST(BuildTypstMarkup, PageNumberSlotsNumberTheSections) {
    Book book;
    // Of the four slots only the first has usable content. "none" stands for an empty slot, a bare
    // string is not an object with a content member, and 3 is not text. The footer therefore has
    // nothing to show although slots are named for it.
    book.profile.header_footer_json = R"({"slots": {"recto_header_right": {"content": "page_number"},
        "verso_header_left": {"content": "none"}, "recto_footer_left": "page_number",
        "verso_footer_left": {"content": 3}}})";
    book.front = {page(11)};
    book.back = {page(13)};
    book.chapters = {chapter(1, "One")};
    const std::string m = book.build().markup;
    // The right-hand slot fills the third column and the other two stay as empty cells, so the
    // columns keep their places. Even pages have no content and get an empty branch. The outer
    // condition keeps the header off pages where a chapter starts, and is there without being
    // asked for.
    const std::string header_block =
        "#set page(header: context {\n"
        "  let ch-pages = query(heading.where(level: 1)).map(h => h.location().page())\n"
        "  if not ch-pages.contains(here().page()) {\n"
        "    let is-even = calc.even(here().page())\n"
        "    if is-even {\n"
        "    } else {\n"
        "      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n"
        "        [],\n"
        "        [],\n"
        "        [#text(size: 9pt)[#counter(page).display()]],\n"
        "      )\n"
        "    }\n"
        "  }\n"
        "})\n";
    // A footer whose named slots hold nothing is written as none. Where no footer slot is named,
    // the footer is not mentioned at all, as other tests here check.
    EXPECT_NE(m.find("inside: 0.875in),\n)\n\n" + header_block + "\n#set page(footer: none)\n\n#set par("),
              std::string::npos)
        << m;
    // The front matter restarts the counter and switches the header off, which was set for the
    // whole document before it.
    EXPECT_NE(m.find("#set page(numbering: \"i\")\n#counter(page).update(1)\n#set page(header: none)\n"
                     "#set page(footer: none)\n\n#[#metadata(none) <tlw-fp-11>]\n"),
              std::string::npos);
    // The header has to be written out again in full here, because the front matter's rule had
    // replaced it.
    EXPECT_NE(m.find("#set page(numbering: \"1\")\n#counter(page).update(1)\n" + header_block +
                     "#set page(footer: none)\n\n#[#metadata(none) <tlw-ch-1>]\n"),
              std::string::npos);
    // The back matter goes back to roman numerals from 1 and drops the header once more.
    EXPECT_NE(m.find("#pagebreak()\n\n#set page(numbering: \"i\")\n#counter(page).update(1)\n"
                     "#set page(header: none)\n#set page(footer: none)\n\n#[#metadata(none) <tlw-fp-13>]\n"),
              std::string::npos);
}

// With suppression turned off, the query for chapter pages and the condition around the grid
// disappear, while the inner lines keep their indentation.
TEST(BuildTypstMarkup, FooterSlotWithoutGuard) {
    Book book;
    book.profile.header_footer_json =
        R"({"suppress_on_chapter_start": false, "slots": {"verso_footer_center": {"content": "page_number"}}})";
    book.front = {page(11)};
    const std::string m = book.build().markup;
    // A verso slot belongs to the even pages, so here the grid is in the first branch and the
    // second is empty.
    const std::string footer_block =
        "#set page(footer: context {\n"
        "    let is-even = calc.even(here().page())\n"
        "    if is-even {\n"
        "      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n"
        "        [],\n"
        "        [#text(size: 9pt)[#counter(page).display()]],\n"
        "        [],\n"
        "      )\n"
        "    } else {\n"
        "    }\n"
        "})\n";
    EXPECT_NE(m.find(footer_block + "\n#set par("), std::string::npos) << m;
    EXPECT_NE(m.find("#set page(numbering: \"i\")\n#counter(page).update(1)\n#set page(footer: none)\n\n"),
              std::string::npos);
    // The main matter's numbering and footer are written even though this book has no chapters.
    EXPECT_NE(m.find("#set page(numbering: \"1\")\n#counter(page).update(1)\n" + footer_block + "\n"),
              std::string::npos);
    // No header slot is named, so the word must not occur, not even in a rule that switches it
    // off.
    EXPECT_EQ(m.find("header"), std::string::npos);
}

// Follows one footer through the whole document: set at the top, off in the front matter, back for
// the chapters, off again at the end.
TEST(BuildTypstMarkup, RectoPageNumberFooterThroughTheSections) {
    Book book;
    book.profile.header_footer_json =
        R"({"suppress_footer_on_pages": true, "slots": {"recto_footer_center": {"content": "page_number"}}})";
    book.front = {page(11)};
    book.back = {page(13)};
    book.chapters = {chapter(1, "One")};
    const std::string m = book.build().markup;
    // The footer uses the same frame as the header, with the chapter-page condition on by default.
    // The recto slot fills the odd-page branch, and its centre position is the middle cell.
    const std::string footer_block =
        "#set page(footer: context {\n"
        "  let ch-pages = query(heading.where(level: 1)).map(h => h.location().page())\n"
        "  if not ch-pages.contains(here().page()) {\n"
        "    let is-even = calc.even(here().page())\n"
        "    if is-even {\n"
        "    } else {\n"
        "      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n"
        "        [],\n"
        "        [#text(size: 9pt)[#counter(page).display()]],\n"
        "        [],\n"
        "      )\n"
        "    }\n"
        "  }\n"
        "})\n";
    // One continuous text, not separate searches, so the order is checked too: numbering, then the
    // counter, then the footer, and after them the label of the section's first page.
    const std::string expected = "inside: 0.875in),\n)\n\n" + footer_block +
                                 "\n#set par(first-line-indent: 1.5em, spacing: 4.399999999999999pt)\n"
                                 "#set block(spacing: 4.399999999999999pt)\n"
                                 "#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))\n\n"
                                 // Roman folios for the front matter, without the footer.
                                 "#set page(numbering: \"i\")\n#counter(page).update(1)\n#set page(footer: none)\n\n"
                                 "#[#metadata(none) <tlw-fp-11>]\n#pagebreak()\n\n"
                                 // Arabic from the first chapter, with the footer back.
                                 "#set page(numbering: \"1\")\n#counter(page).update(1)\n" +
                                 footer_block + "\n#[#metadata(none) <tlw-ch-1>]\n";
    EXPECT_NE(m.find(expected), std::string::npos) << m;
    // Checking the end of the markup also shows that nothing is written after the last back page.
    EXPECT_TRUE(
        m.ends_with("]\n#pagebreak()\n\n#set page(numbering: \"i\")\n#counter(page).update(1)\n"
                    "#set page(footer: none)\n\n#[#metadata(none) <tlw-fp-13>]\n#pagebreak()\n\n"))
        << m;
    EXPECT_EQ(m.find("header"), std::string::npos);
}

// An empty text in a slot differs from no slot: the header exists and takes its place in each
// section, but there is no page number and so no numbering.
TEST(BuildTypstMarkup, EmptySlotTextAndBackPagesAlone) {
    Book book;
    book.profile.header_footer_json = R"({"slots": {"verso_header_center": {"content": ""}}})";
    book.back = {page(13)};
    book.chapters = {chapter(1, "One")};
    const std::string m = book.build().markup;
    // An empty text is content, but no page number: a header without numbering.
    EXPECT_NE(m.find("#set page(header: context {\n"), std::string::npos);
    // The grid is written with three empty cells, as the slot's text is empty.
    EXPECT_NE(m.find("    if is-even {\n      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n"
                     "        [],\n        [],\n        [],\n      )\n    } else {\n    }\n"),
              std::string::npos);
    // Roman numerals come with a page-number slot; back pages by themselves do not bring them in.
    EXPECT_EQ(m.find("#set page(numbering: \"i\")"), std::string::npos);
    EXPECT_EQ(m.find("footer"), std::string::npos);
    EXPECT_EQ(m.find("counter(page)"), std::string::npos);
    // The main matter starts the numbering, writes the header again and the back matter switches it off.
    EXPECT_NE(m.find("#set text(costs: (hyphenation: 100%, runt: 160%, widow: 0%, orphan: 0%))\n\n"
                     "#set page(numbering: none)\n#set page(header: context {\n"),
              std::string::npos);
    // The back matter needs only the switch-off for the header, with no numbering or counter line
    // in front of it.
    EXPECT_TRUE(
        m.ends_with("]\n#pagebreak()\n\n#set page(header: none)\n\n#[#metadata(none) <tlw-fp-13>]\n"
                    "#pagebreak()\n\n"))
        << m;
}

// The book has no chapters and so no cap to draw, yet the import is there. It stands after the
// snap functions and before the heading rules, ahead of the place where chapters would call it.
TEST(BuildTypstMarkup, DropCapImportDependsOnTheSettingAlone) {
    Book book;
    book.profile.paragraph_json = R"({"drop_cap_enabled": true})";
    const std::string m = book.build().markup;
    EXPECT_NE(m.find("}\n\n#import \"@preview/droplet:0.3.1\": dropcap\n\n#show heading: set block("),
              std::string::npos);
}

// Compares two builds of one book, with and without tracking, and expects a difference at a single
// paragraph.
TEST(BuildTypstMarkup, TrackingChangesOnlyItsParagraph) {
    Book book;
    std::vector<ydoc::ChapterBlock> blocks;
    for (int i = 0; i < 6; ++i) blocks.push_back(para("Paragraph " + std::to_string(i) + "."));
    // Both chapters have the same texts, so only the number in the label can tell which paragraph
    // was wrapped. The first chapter takes 0 to 5, and 7 is "Paragraph 1." in the second.
    book.chapters = {chapter(1, "One", blocks), chapter(2, "Two", blocks)};
    const GeneratedMarkup plain = book.build();
    EXPECT_EQ(plain.paragraph_count, 12u);
    // Numbers continue over chapters: paragraph 7 is the second of chapter two.
    book.tracking = {{7, -0.002}};
    const GeneratedMarkup tracked = book.build();
    const std::string before = "#metadata(none) <tlw-par-7>Paragraph 1.\n";
    // The wrapper goes round the label as well as the text, and the amount is written with four
    // decimals.
    const std::string after = "#text(tracking: -0.0020em)[#metadata(none) <tlw-par-7>Paragraph 1.]\n";
    auto at = plain.markup.find(before);
    ASSERT_NE(at, std::string::npos);
    std::string expected = plain.markup;
    expected.replace(at, before.size(), after);
    EXPECT_EQ(tracked.markup, expected);
    // The wrapped paragraph keeps its number and the count is unchanged, so labels from both
    // builds refer to the same paragraphs.
    EXPECT_EQ(tracked.paragraph_count, 12u);
}

// Line counting is one set rule: before its paragraph, or at the start of the body for a chapter's
// first paragraph (so a centred line before it counts too); nothing else changes.
TEST(BuildTypstMarkup, LineCountingStartsAtItsParagraphOrWithTheBody) {
    // Each chapter has a centred line, which gets no number, and three numbered paragraphs: 0 to 2
    // in the first chapter and 3 to 5 in the second.
    Book book;
    ydoc::ChapterBlock centred = para("Centred.");
    centred.align = 1;
    std::vector<ydoc::ChapterBlock> blocks{centred};
    for (int i = 0; i < 3; ++i) blocks.push_back(para("Paragraph " + std::to_string(i) + "."));
    book.chapters = {chapter(1, "One", blocks), chapter(2, "Two", blocks)};
    const GeneratedMarkup plain = book.build();
    // Gives each line an invisible label instead of a visible number, so lines can be found by
    // querying for it.
    const std::string counting = "#set par.line(numbering: _ => [#metadata(none) <tlw-line>])\n";
    // The rule goes in front of the n-th occurrence (from 0) of a text of the plain markup.
    struct Place {
        // A text may occur in both chapters, so a place needs its occurrence as well: 0 for the
        // first and 1 for the second.
        std::string text;
        int occurrence;
    };
    struct Row {
        LineCountStarts from;
        // The order matters, because the insertion below walks through these places backwards.
        std::vector<Place> places;  // in markup order
    };
    // The first thing in each chapter's body. A rule for the chapter's first numbered paragraph
    // has to appear in front of this line.
    const std::string body_start = "#align(center)[#par(first-line-indent: 0em, justify: false)[Centred.]]";
    // Number 1 is inside a chapter and gets the rule right before it. Number 3 opens the second
    // chapter, so its rule moves up to the centred line there. The last row has two starts, one of
    // each sort.
    const Row rows[] = {
        {{1}, {{"#metadata(none) <tlw-par-1>", 0}}},
        {{3}, {{body_start, 1}}},
        {{0, 5}, {{body_start, 0}, {"#metadata(none) <tlw-par-5>", 0}}},
    };
    for (const auto& row : rows) {
        std::vector<std::size_t> offsets;
        for (const auto& place : row.places) {
            std::size_t at = plain.markup.find(place.text);
            // Steps to the wanted occurrence, and stops at a failed search so that npos + 1 does
            // not start again from the beginning.
            for (int k = 0; k < place.occurrence && at != std::string::npos; ++k) {
                at = plain.markup.find(place.text, at + 1);
            }
            ASSERT_NE(at, std::string::npos) << place.text;
            offsets.push_back(at);
        }
        std::string expected = plain.markup;
        // Inserts from the back, so the offsets still to be used, which lie further forward, stay
        // valid.
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) expected.insert(*it, counting);
        book.count_lines_from = row.from;
        const GeneratedMarkup counted = book.build();
        EXPECT_EQ(counted.markup, expected) << *row.from.begin();
        // Counting lines must not disturb numbers or labels, or results from this build could not
        // be matched with the plain one.
        EXPECT_EQ(counted.paragraph_count, plain.paragraph_count);
        EXPECT_EQ(counted.labels, plain.labels);
    }
}

// Checks the heading options in the order they are written: rules and their spacing, size, edges,
// font, tracking, then alignment around the styled text.
TEST(HeadingRules, Settings) {
    Book book;
    // A disabled level 3 gets no rule, so level 4 follows level 2 directly. With no space above or
    // below, the pad is 0 and the weight falls back to 0.5, as there is nothing to divide. The
    // distance to the ruled lines is 0.3 of the body size, 3.3pt. An unknown alignment is written
    // as an escaped string, which keeps its bracket and #import from being read as markup.
    book.profile.headings_json = R"({"h3_enabled": false, "h2_style": "uppercase", "h2_space_above_em": 0,
        "h2_space_below_em": 0, "h2_font": "Sans", "h2_tracking_em": 0.05, "h2_rule_above": true, "h2_rule_below": true,
        "h2_align": "center", "h2_size_pt": 14.5, "h4_style": "italic", "h4_align": "right); #import \"x\""})";
    const std::string m = book.build().markup;
    EXPECT_NE(m.find("#show heading.where(level: 1): it => {}\n\n"
                     "#show heading.where(level: 2): it => {\n"
                     "  tlw-snap-band(pad: 0pt, top-weight: 0.5)[\n"
                     "  #line(length: 100%, stroke: 0.5pt)\n  #v(3.3pt)\n"
                     "  #{\n"
                     "    set text(size: 14.5pt)\n"
                     "    set text(top-edge: 0.75em, bottom-edge: -0.25em)\n"
                     "    set text(font: \"Sans\")\n"
                     "    set text(tracking: 0.05em)\n"
                     "    align(center, upper(it.body))\n"
                     "  }\n"
                     "  #v(3.3pt)\n  #line(length: 100%, stroke: 0.5pt)\n"
                     "  ]\n"
                     "}\n\n"
                     "#show heading.where(level: 4): it => {\n"
                     "  tlw-snap-band(pad: 25.299999999999997pt, top-weight: 0.6521739130434783)[\n"
                     "  #{\n"
                     "    set text(size: 11pt)\n"
                     "    set text(top-edge: 0.75em, bottom-edge: -0.25em)\n"
                     "    set text(style: \"italic\")\n"
                     "    align(\"right); #import \\\"x\\\"\", it.body)\n"
                     "  }\n"
                     "  ]\n"
                     "}\n\n#let tlw-book-title"),
              std::string::npos)
        << m;
    // Small capitals wrap the heading text in a function call, as uppercase does. The alignment
    // returns to left because the new JSON replaces the earlier settings completely.
    book.profile.headings_json = R"({"h2_style": "smallcaps"})";
    EXPECT_NE(book.build().markup.find("    align(left, smallcaps(it.body))\n"), std::string::npos);
}

}  // namespace
}  // namespace tlw::format
