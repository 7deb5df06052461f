// The ODT reader: style tables, their resolution through parent chains, and the content pass.
#include <gtest/gtest.h>

#include "import/odt.hpp"
#include "show.hpp"
#include "support/expect_error.hpp"

namespace tlw::import {
namespace {

using Lines = std::vector<std::string>;
using testing::make_archive;
using testing::show;

// The URIs are one-letter fillers, not the real ODF namespaces. The tests still expect styles and
// text to be found, so a reader that matched elements by their namespace URI would fail here.
constexpr const char* ns = R"(xmlns:office="o" xmlns:style="s" xmlns:text="t" xmlns:fo="f")";

// Wraps the given styles in a shared styles part. The fixed text before them is 100 characters
// long, and the cut in EmptyStyleTagsAndDamagedParts counts on that length.
std::string styles_doc(const std::string& styles) {
    return std::string("<office:document-styles ") + ns + "><office:styles>" + styles +
           "</office:styles></office:document-styles>";
}

// Builds a whole content part. Automatic styles sit beside the body as in a real document, so the
// same string can be handed to the style pass and to the content pass.
std::string content_doc(const std::string& automatic, const std::string& body) {
    return std::string("<office:document-content ") + ns + "><office:automatic-styles>" + automatic +
           "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

// An empty `parent` leaves the attribute out altogether, so the style has no parent rather than
// one with an empty name.
std::string text_style(const std::string& name, const std::string& props, const std::string& parent = "") {
    return R"(<style:style style:name=")" + name + R"(" style:family="text")" +
           (parent.empty() ? "" : R"( style:parent-style-name=")" + parent + "\"") + "><style:text-properties " +
           props + "/></style:style>";
}

// Parses one document twice: first for its automatic styles, then for its text with those styles.
// No separate styles.xml takes part, which ContentStylesOverrideSharedOnes covers through an
// archive.
Lines read(const std::string& automatic, const std::string& body) {
    std::string content = content_doc(automatic, body);
    return show(parse_odt_content(content, parse_odt_styles(content)));
}

TEST(OdtStyles, TextProperties) {
    struct Case {
        const char* props;
        // An empty initialiser means that the property is understood as no format, or is not
        // understood at all; the two look the same from here.
        OdtFmt expected;
    };
    // Numeric weights turn bold at 600, so 599 stays plain, and a leading plus is accepted.
    // 4294967296 is two to the power 32: a number too large for 32 bits must count as no weight,
    // not as a very bold one. For positions, a value starting with "super" or "sub" is enough,
    // which is why "superb" passes and "supe" does not; otherwise the sign of the percentage
    // decides, and zero gives neither.
    const Case cases[] = {
        {R"(fo:font-weight="bold")", {.bold = true}},
        {R"(fo:font-weight="700")", {.bold = true}},
        {R"(fo:font-weight="+600")", {.bold = true}},
        {R"(fo:font-weight="599")", {}},
        {R"(fo:font-weight="500")", {}},
        {R"(fo:font-weight="normal")", {}},
        {R"(fo:font-weight="4294967296")", {}},
        {R"(fo:font-weight="-700")", {}},
        {R"(fo:font-style="italic")", {.italic = true}},
        {R"(fo:font-style="oblique")", {.italic = true}},
        {R"(fo:font-style="normal")", {}},
        {R"(style:text-underline-style="solid")", {.underline = true}},
        {R"(style:text-underline-style="none")", {}},
        {R"(style:text-line-through-style="solid")", {.strike = true}},
        {R"(style:text-line-through-style="none")", {}},
        {R"(style:text-position="super 58%")", {.superscript = true}},
        {R"(style:text-position="sub 58%")", {.subscript = true}},
        {R"(style:text-position="33% 58%")", {.superscript = true}},
        {R"(style:text-position="-33% 58%")", {.subscript = true}},
        {R"(style:text-position="0% 100%")", {}},
        {R"(style:text-position="super")", {.superscript = true}},
        {R"(style:text-position="supe 58%")", {}},
        {R"(style:text-position="sub")", {.subscript = true}},
        {R"(style:text-position="superb 58%")", {.superscript = true}},
        {R"(style:text-position="x% 58%")", {}},
    };
    for (const auto& c : cases) {
        OdtStyles styles = parse_odt_styles(styles_doc(text_style("T", c.props)));
        EXPECT_EQ(styles.resolve("T"), c.expected) << c.props;
    }
}

TEST(OdtStyles, ParentChainsStopAtSevenAndAtCycles) {
    // S1 → S2 → … → Sn, only the last italic
    auto chain = [](int n) {
        std::string styles;
        // Each style names the next as its parent, and the last has none. Only the last sets
        // italic, so finding it proves that the lookup walked the whole chain.
        for (int i = 1; i <= n; ++i)
            styles += text_style("S" + std::to_string(i), i == n ? R"(fo:font-style="italic")" : "",
                                 i < n ? "S" + std::to_string(i + 1) : "");
        return parse_odt_styles(styles_doc(styles));
    };
    // The limit counts the starting style. From S1 in a chain of seven, S7 is the seventh style
    // looked at and still counts; in a chain of eight, S8 would be the eighth and is ignored.
    // Starting at S2 brings it back within seven.
    EXPECT_TRUE(chain(7).resolve("S1").italic);
    EXPECT_FALSE(chain(8).resolve("S1").italic);
    EXPECT_TRUE(chain(8).resolve("S2").italic);

    // A and B are each other's parent. The lookup has to end, and still gather the formats of both
    // styles on the way round.
    OdtStyles cycle = parse_odt_styles(styles_doc(text_style("A", R"(fo:font-weight="bold")", "B") +
                                                  text_style("B", R"(fo:font-style="italic")", "A")));
    EXPECT_EQ(cycle.resolve("A"), (OdtFmt{.bold = true, .italic = true}));
    EXPECT_EQ(cycle.resolve(""), OdtFmt{});
    EXPECT_EQ(cycle.resolve("Unknown"), OdtFmt{});
}

TEST(OdtStyles, EmptyStyleTagsAndDamagedParts) {
    // A style written as an empty tag has a parent but no formats of its own.
    OdtStyles styles = parse_odt_styles(styles_doc(R"(<style:style style:name="E" style:parent-style-name="B"/>)" +
                                                   text_style("B", R"(fo:font-weight="bold")")));
    // The format table has no entry for E, yet resolving E reaches B. The parent link must
    // therefore be kept even when a style has no formats to store.
    EXPECT_FALSE(styles.formats.contains("E"));
    EXPECT_TRUE(styles.resolve("E").bold);
    // A damaged part keeps what came before the fault.
    OdtStyles cut = parse_odt_styles(styles_doc(text_style("B", R"(fo:font-weight="bold")")).substr(0, 230));
    EXPECT_TRUE(cut.resolve("B").bold);
    EXPECT_TRUE(parse_odt_styles("").formats.empty());
}

TEST(Odt, SpansAndParagraphStylesThroughTheirParents) {
    std::string automatic =
        R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard">)"
        R"(<style:text-properties fo:font-weight="bold"/></style:style>)" +
        text_style("Up", R"(style:text-position="super 58%")") +
        text_style("Down", R"(style:text-position="-33% 58%")") +
        text_style("Flat", R"(style:text-position="0% 100%")") + text_style("It", R"(fo:font-style="italic")");
    // Formats add up from the paragraph style inwards: P1 gives bold and the span adds italic. A
    // span without a style keeps the italic around it but still starts a run of its own, hence
    // {i:a }{i:b} rather than one run. The 0% position leaves its text unmarked.
    EXPECT_EQ(
        read(automatic, R"(<text:p text:style-name="P1">Bold <text:span text:style-name="It">both</text:span></text:p>)"
                        R"(<text:p>x<text:span text:style-name="Up">2</text:span> y<text:span text:style-name="Down">)"
                        R"(i</text:span> z<text:span text:style-name="Flat">0</text:span></text:p>)"
                        R"(<text:p><text:span text:style-name="It">a <text:span>b</text:span></text:span> c</text:p>)"),
        (Lines{"-- P1: {b:Bold }{bi:both}", "-- : x{^:2} y{_:i} z0", "-- : {i:a }{i:b} c"}));
}

// Spans nested a hundred thousand deep, with text at every level, are read in one pass; each text
// takes the formats of every span around it, and a span's end gives back the formats outside it.
TEST(Odt, DeeplyNestedSpans) {
    constexpr std::size_t depth = 150'000;
    std::string body = R"(<text:p><text:span text:style-name="B">b)";
    // Starts at 1 because the bold span above is already the first level. These spans have no
    // style, so each x can be bold only by inheritance.
    for (std::size_t i = 1; i < depth; ++i) body += "<text:span>x";
    body += R"(<text:span text:style-name="It">i</text:span>u)";
    // Closes the `depth` outer spans; the italic one was closed where it was opened. The final p
    // therefore lies outside every span and must come out plain.
    for (std::size_t i = 0; i < depth; ++i) body += "</text:span>";
    body += "p</text:p>";
    std::string content =
        content_doc(text_style("B", R"(fo:font-weight="bold")") + text_style("It", R"(fo:font-style="italic")"), body);
    std::vector<ImportBlock> blocks = parse_odt_content(content, parse_odt_styles(content));
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<ImportRun>& runs = blocks[0].runs;
    // One b, depth - 1 times x, then i, u and p make depth + 3 runs, 150,003 here. The count also
    // shows that neighbouring runs with equal formats are not joined.
    ASSERT_EQ(runs.size(), depth + 3);
    std::vector<std::string> ends;
    // Samples the places where formats change: index depth - 1 is the last x, depth is the italic
    // i, depth + 1 is the u after it, and depth + 2 is the plain p.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, depth - 1, depth, depth + 1, depth + 2})
        ends.push_back(testing::show_run(runs[i]));
    EXPECT_EQ(ends, (Lines{"{b:b}", "{b:x}", "{b:x}", "{bi:i}", "{b:u}", "p"}));
}

TEST(Odt, HeadingsAndOutlineLevels) {
    // Levels are held between 1 and 3: 5 becomes Heading3, while 0, -4, a missing level and an
    // unreadable one become Heading1. An ordinary paragraph also counts as a heading by its style
    // name, and then keeps that name as its style.
    EXPECT_EQ(
        read("", R"(<text:h text:outline-level="5">Five</text:h><text:h text:outline-level="0">Zero</text:h>)"
                 R"(<text:h>None</text:h><text:h text:outline-level="2">Two</text:h>)"
                 R"(<text:h text:outline-level="x">Bad</text:h><text:h text:outline-level="-4">Minus</text:h>)"
                 R"(<text:p text:style-name="Heading_20_1">Styled</text:p><text:p text:style-name="Title">T</text:p>)"),
        (Lines{"H- Heading3: Five", "H- Heading1: Zero", "H- Heading1: None", "H- Heading2: Two", "H- Heading1: Bad",
               "H- Heading1: Minus", "H- Heading_20_1: Styled", "H- Title: T"}));
}

TEST(Odt, PageBreakStylesAreNotInherited) {
    std::string automatic =
        R"(<style:style style:name="Break" style:family="paragraph">)"
        R"(<style:paragraph-properties fo:break-before="page"/></style:style>)"
        R"(<style:style style:name="Child" style:family="paragraph" style:parent-style-name="Break"/>)"
        R"(<style:style style:name="Column" style:family="paragraph">)"
        R"(<style:paragraph-properties fo:break-before="column"/></style:style>)";
    // Unlike text formats, a page break does not pass to a child style, so b has none. A column
    // break is not a page break. The heading d is reported as Heading1, but its break is still
    // looked up under its own style name.
    EXPECT_EQ(
        read(automatic, R"(<text:p text:style-name="Break">a</text:p><text:p text:style-name="Child">b</text:p>)"
                        R"(<text:p text:style-name="Column">c</text:p><text:h text:style-name="Break">d</text:h>)"),
        (Lines{"-P Break: a", "-- Child: b", "-- Column: c", "HP Heading1: d"}));
}

TEST(Odt, EmptyParagraphsSpacesTabsAndLineBreaks) {
    // The two empty paragraphs leave a single empty block. Spaces, tabs and line breaks each
    // become one space, even where the space element asks for four.
    EXPECT_EQ(read("", R"(<text:p/><text:p></text:p><text:p>a<text:s/>b<text:tab/>c<text:line-break/>d)"
                       R"(<text:s text:c="4"/>e</text:p>)"),
              (Lines{"-- : ", "-- : a b c d e"}));
}

TEST(Odt, NotesAndFramesKeepEveryWord) {
    // The note body is a block of its own; the paragraph around it keeps its citation and the text
    // after the note.
    EXPECT_EQ(
        read("", R"(<text:p>Before<text:note><text:note-citation>1</text:note-citation><text:note-body>)"
                 R"(<text:p>The note.</text:p></text:note-body></text:note> and after.</text:p><text:p>Next</text:p>)"),
        (Lines{"-- : The note.", "-- : Before1 and after.", "-- : Next"}));
}

TEST(Odt, CutOffContentKeepsTheFinishedBlocks) {
    std::string content = content_doc("", "<text:p>one</text:p><text:p>two</text:p><text:p>three</text:p>");
    // Keeps "thr" of the third paragraph, which then never closes and must give no block, not even
    // a partial one.
    content.resize(content.find("three") + 3);
    EXPECT_EQ(show(parse_odt_content(content, {})), (Lines{"-- : one", "-- : two"}));
}

TEST(Odt, ContentStylesOverrideSharedOnes) {
    zip::Bytes bytes =
        make_archive({{"styles.xml", styles_doc(text_style("S", R"(fo:font-weight="bold")") +
                                                text_style("K", R"(fo:font-style="italic")"))},
                      {"content.xml", content_doc(text_style("S", R"(fo:font-style="italic")"),
                                                  R"(<text:p><text:span text:style-name="S">s</text:span>)"
                                                  R"(<text:span text:style-name="K">k</text:span></text:p>)")}});
    zip::Reader archive = zip::Reader::open_memory(bytes);
    // S is defined in both parts, and the content's definition replaces the shared one whole: the
    // run is italic only, not bold and italic. K exists only in styles.xml and still applies.
    EXPECT_EQ(show(read_odt(archive)), Lines{"-- : {i:s}{i:k}"});

    // An archive without styles.xml is readable, and its text comes out without formats. Only
    // content.xml is required, as the next case shows.
    zip::Bytes no_styles = make_archive({{"content.xml", content_doc("", "<text:p>plain</text:p>")}});
    zip::Reader bare = zip::Reader::open_memory(no_styles);
    EXPECT_EQ(show(read_odt(bare)), Lines{"-- : plain"});

    zip::Bytes no_content = make_archive({{"styles.xml", styles_doc("")}});
    zip::Reader empty = zip::Reader::open_memory(no_content);
    EXPECT_ERROR_TEXT(read_odt(empty), "odt missing content.xml: missing content.xml: No such file");
}

}  // namespace
}  // namespace tlw::import
