// Matter pages: the table of contents, image pages single and across a spread, rich text from the
// page editor's ProseMirror JSON (every node and mark, widths, crafted documents) and plain text.
#include <gtest/gtest.h>

#include <utility>

#include "db/images.hpp"
#include "format/matter_page.hpp"
#include "format/pipeline.hpp"
#include "images/images.hpp"
#include "support/project_file.hpp"

namespace tlw::format {
namespace {

// A one-pixel PNG.
const std::vector<std::uint8_t> kPixel = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Gives each test its own project file and its own registry of image files. The pages themselves
// are not stored: build makes one in memory, reads the images it refers to from the project and
// returns its markup, while images keeps what earlier builds in the same test registered.
class MatterPage : public ::testing::Test {
protected:
    std::string build(const std::string& role, const std::string& content, const std::string& vertical_align = "") {
        MatterPageInput page;
        page.id = 5;
        page.page_role = role;
        page.content = content;
        page.vertical_align = vertical_align;
        return build_front_matter_page(page, images, "Serif", stored_images_of(page), 11);
    }
    // The images the page refers to, read from the project as a compile reads them.
    ImageTable stored_images_of(const MatterPageInput& page) {
        std::set<std::int64_t> ids;
        add_matter_page_image_ids(page, ids);
        return read_image_table(project.conn(), ids, false);
    }
    std::int64_t add_pixel() {
        // The same bytes go in for both images of the row. The returned id is what the tests write
        // into a page's JSON as image_id or, in rich text, imageId.
        return db::insert_image(project.conn(), kPixel, "image/png", images::sha256_hex(kPixel), kPixel, "image/png");
    }
    // The path under which the pixel is registered.
    std::string pixel_path() const { return images.begin()->first; }

    tlw::testing::ProjectFile project;
    // Empty until a build or conversion registers an image. pixel_path dereferences begin(), so it
    // may be called only after that.
    ImageFiles images;
};

// The contents page with default settings. The cases below cut it at "#outline", which matches
// only the last line because the show rule has no # right before that word, and at "#v(1em)" to
// reuse what follows the title.
const std::string kToc =
    "#align(center)[#text(font: \"Serif\", size: 1.4em, weight: \"bold\")[Contents]]\n#v(1em)\n"
    "#set text(font: \"Serif\", size: 11pt)\n#show outline.entry: it => { v(0.5em); it }\n"
    "#outline(title: none, depth: 1)\n";

TEST_F(MatterPage, TableOfContents) {
    struct Case {
        std::string content;
        std::string markup;
    };
    // Text that is not JSON and values of the wrong kind give the defaults, but an empty toc_title
    // is still a string and prints an empty title. title_font changes the title alone. In the last
    // row the quotes in the font name are escaped, so the name cannot end its string and add
    // arguments, and the stars in the title print as stars.
    const std::vector<Case> cases = {
        {"", kToc},
        {"{", kToc},
        {"not json", kToc},
        {R"({"toc_title": 3, "leader_style": null, "item_spacing_em": "2"})", kToc},
        {R"(  {"vertical_align": "center", "leader_style": "dashes"})",
         "#v(1fr)\n" + kToc.substr(0, kToc.find("#outline")) + "#set outline.entry(fill: repeat[\u2013])\n" +
             "#outline(title: none, depth: 1)\n#v(1fr)\n"},
        {R"({"toc_title": "", "title_font": "Cinzel", "item_spacing_em": 1, "leader_style": "none"})",
         "#align(center)[#text(font: \"Cinzel\", size: 1.4em, weight: \"bold\")[]]\n#v(1em)\n"
         "#set text(font: \"Serif\", size: 11pt)\n#show outline.entry: it => { v(1em); it }\n"
         "#set outline.entry(fill: none)\n#outline(title: none, depth: 1)\n"},
        {R"({"toc_title": "In *this* book", "title_font": "X\", weight: \"light"})",
         "#align(center)[#text(font: \"X\\\", weight: \\\"light\", size: 1.4em, weight: \"bold\")[In \\*this\\* "
         "book]]\n" +
             kToc.substr(kToc.find("#v(1em)"))},
    };
    for (const auto& c : cases) EXPECT_EQ(build("toc", c.content), c.markup) << c.content;
    // The space between entries is held to 0 … 10 em.
    const std::pair<const char*, const char*> spacings[] = {{"1e308", "v(10em)"}, {"-3", "v(0em)"}};
    for (const auto& [stored, written] : spacings) {
        // The number is spliced in as a bare JSON token, because a quoted one would give the
        // default spacing and not test the bounds.
        const std::string toc = build("toc", std::string(R"({"item_spacing_em": )") + stored + "}");
        EXPECT_NE(toc.find(written), std::string::npos) << stored;
    }
    // The page's own vertical alignment is not the contents page's.
    EXPECT_EQ(build("toc", "", "center"), kToc);
}

TEST_F(MatterPage, ImagePages) {
    const std::int64_t id = add_pixel();
    const std::string single = build("map", R"({"image_id": )" + std::to_string(id) + "}");
    const std::string path = pixel_path();
    EXPECT_EQ(single,
              "#page(margin: 0pt)[\n  #box(clip: true, width: 100%, height: 100%)[#align(center + horizon)[#image(\"" +
                  path + "\", width: 100%, height: auto)]]\n]\n");
    // A spread prints the same box on two clipped pages. For a page width W and an overlap of
    // 0.25in the box is 2W - 0.25in wide: the left page shows it from 0 to W, and the right page,
    // which moves it left by W - 0.25in, shows it from there to its end. The 0.25in strip where
    // the pages meet is therefore on both.
    const std::string box = "#box(width: 200% - 0.25in, height: 100%)[#align(center + horizon)[#image(\"" + path +
                            "\", width: auto, height: 100%)]]";
    EXPECT_EQ(build("map", R"({"image_id": )" + std::to_string(id) +
                               R"(, "spread": true, "sizing": "fit-height", "gutter_overlap_in": 0.25})"),
              "#page(margin: 0pt)[\n  #box(clip: true, width: 100%, height: 100%)[#align(left + horizon)[" + box +
                  "]]\n]\n#page(margin: 0pt)[\n  #box(clip: true, width: 100%, height: 100%)[#align(left + "
                  "horizon)[#move(dx: -100% + 0.25in)[" +
                  box + "]]]\n]\n");
    // The overlap is held between 0 and 1 inch: -1 gives 0in here and 1e308 gives 1in below.
    const std::string spread =
        build("map", R"({"image_id": )" + std::to_string(id) + R"(, "spread": true, "gutter_overlap_in": -1})");
    EXPECT_NE(spread.find("#box(width: 200% - 0in, height: 100%)"), std::string::npos);
    EXPECT_NE(spread.find("#move(dx: -100% + 0in)"), std::string::npos);
    const std::string wide =
        build("map", R"({"image_id": )" + std::to_string(id) + R"(, "spread": true, "gutter_overlap_in": 1e308})");
    EXPECT_NE(wide.find("#box(width: 200% - 1in, height: 100%)"), std::string::npos);
    // Four builds used the pixel, yet it is registered once.
    EXPECT_EQ(images.size(), 1u);

    // Without a usable image the page is left out whole, not printed blank. The id must be a JSON
    // integer, so 1.0 and "1" fail whatever is stored under that number, and 999 has no stored
    // image.
    for (const std::string content : {"", "[]", "{", R"({"spread": true})", R"({"image_id": 1.0})",
                                      R"({"image_id": "1"})", R"({"image_id": 999})"}) {
        EXPECT_EQ(build("map", content), "") << content;
    }
}

// The body of a rich-text page between the settings lines and the closing bracket.
std::string body_of(const std::string& page) {
    const std::string head = "#set par(first-line-indent: 0em, justify: false)\n";
    auto at = page.find(head);
    // A page that was left out must not pass for one with an empty body.
    if (at == std::string::npos) return "(no page)";
    // The 2 drops the closing bracket and the line break after it, so the page must end in exactly
    // those two characters.
    return page.substr(at + head.size(), page.size() - at - head.size() - 2);
}

// The blocks are pasted in as they stand, so several nodes need commas between them.
std::string doc(const std::string& blocks) { return R"({"type": "doc", "content": [)" + blocks + "]}"; }

TEST_F(MatterPage, RichTextPageFrame) {
    EXPECT_EQ(build("title", doc(R"({"type": "paragraph", "content": [{"type": "text", "text": "By"}]})")),
              "#block(width: 100%, height: 100%)[\n#set text(font: \"Serif\", size: 11pt, hyphenate: false)\n"
              "#set par(first-line-indent: 0em, justify: false)\nBy\n\n]\n");
    // Content that is not JSON is read as plain text: blank lines part the paragraphs, and a run
    // of them counts once. center puts a stretching space above and below; bottom, in the next
    // check, only above.
    EXPECT_EQ(body_of(build("copyright", "First\n\n\n\nSecond\n", "center")), "#v(1fr)\nFirst\n\nSecond\n\n#v(1fr)\n");
    EXPECT_EQ(body_of(build("free-form", "  # not code\n\n[x]", "bottom")), "#v(1fr)\n\\# not code\n\n\\[x\\]\n\n");
    // Valid JSON that is not a document is plain text too, with its brackets escaped.
    EXPECT_EQ(body_of(build("free-form", "[1, 2]")), "\\[1, 2\\]\n\n");
    // An empty paragraph counts as content: it leaves a space of 1em and the page is built. The
    // contents in the loop below give no page at all, even the text node that stands directly
    // under the document.
    EXPECT_EQ(body_of(build("free-form", doc(R"({"type": "paragraph"})"))), "#v(1em)\n\n");
    for (const std::string& blank : std::vector<std::string>{"", " \n\n ", doc(""), R"({"type": "doc"})",
                                                             doc(R"({"type": "text", "text": "x"})")}) {
        EXPECT_EQ(build("title", blank), "") << blank;
    }
}

TEST_F(MatterPage, RichTextNodes) {
    const std::int64_t id = add_pixel();
    // Ends just before the width, so each row supplies the value and the two closing braces.
    const std::string image = R"({"type": "image", "attrs": {"imageId": )" + std::to_string(id) + R"(, "width": )";
    struct Case {
        std::string node;
        std::string markup;
    };
    // Heading levels are held to 1 to 6, so 9 gives 6 and 0 gives 1, and a missing level or a
    // string gives 2. An alignment outside the known names adds no wrapper, which keeps its text
    // out of the markup. For images, 240px becomes 240 * 0.75 = 180pt; a px width without a number
    // gives auto, and one that is no length at all drops the argument.
    const std::vector<Case> cases = {
        {R"({"type": "paragraph", "attrs": {"textAlign": "center"}, "content": [{"type": "text", "text": "a"}]})",
         "#align(center)[a]\n\n"},
        {R"({"type": "paragraph", "attrs": {"textAlign": "right"}, "content": [{"type": "text", "text": "a"}]})",
         "#align(right)[a]\n\n"},
        {R"({"type": "paragraph", "attrs": {"textAlign": "justify"}, "content": [{"type": "text", "text": "a"}]})",
         "#par(justify: true)[a]\n\n"},
        {R"({"type": "paragraph", "attrs": {"textAlign": "right); #x"}, "content": [{"type": "text", "text": "a"}]})",
         "a\n\n"},
        {R"({"type": "paragraph", "content": [{"type": "text", "text": " "}]})", "#v(1em)\n\n"},
        {R"({"type": "heading", "attrs": {"level": 9}, "content": [{"type": "text", "text": "H"}]})",
         "#heading(level: 6, outlined: false)[H]\n\n"},
        {R"({"type": "heading", "attrs": {"level": 0, "textAlign": "center"}, "content": [{"type": "text", "text": "H"}]})",
         "#align(center)[#heading(level: 1, outlined: false)[H]\n\n]\n"},
        {R"({"type": "heading", "attrs": {"level": 2.5}})", "#heading(level: 2, outlined: false)[]\n\n"},
        {R"({"type": "heading", "attrs": {"level": "3", "textAlign": "right"}})",
         "#align(right)[#heading(level: 2, outlined: false)[]\n\n]\n"},
        {R"({"type": "heading"})", "#heading(level: 2, outlined: false)[]\n\n"},
        {R"({"type": "hardBreak"})", " \\\n"},
        {R"({"type": "horizontalRule", "content": [{"type": "paragraph"}]})", "#line(length: 100%)\n\n"},
        {image + R"("240px", "alt": "x"}})", "#align(center)[#image(\"{path}\", width: 180pt)]\n\n"},
        {image + R"("50%"}})", "#align(center)[#image(\"{path}\", width: 50%)]\n\n"},
        {image + R"("abcpx"}})", "#align(center)[#image(\"{path}\", width: auto)]\n\n"},
        {image + R"(""}})", "#align(center)[#image(\"{path}\")]\n\n"},
        {image + R"("wide"}})", "#align(center)[#image(\"{path}\")]\n\n"},
        // A width that is not a length stays a string: the engine reports it, never runs it.
        {image + R"("1in) #x"}})", "#align(center)[#image(\"{path}\")]\n\n"},
        {R"({"type": "image", "attrs": {"imageId": 999}})", ""},
        {R"({"type": "image", "attrs": {"imageId": "1"}})", ""},
        // Lists, quotations and unknown nodes give the blocks inside them.
        {R"({"type": "bulletList", "content": [{"type": "listItem", "content": [{"type": "paragraph",
            "content": [{"type": "text", "text": "one"}]}]}, {"type": "blockquote", "content": [{"type": "paragraph",
            "content": [{"type": "text", "text": "two"}]}]}]})",
         "one\n\ntwo\n\n"},
        {R"({"type": 5, "content": [{"type": "horizontalRule"}]})", "#line(length: 100%)\n\n"},
        {R"("paragraph")", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        MatterPageInput page;
        // The content serves only to find the image ids; what is converted is the bare node,
        // without the page around it.
        page.content = doc(c.node);
        convert_pm_node(json::parse(c.node), out, images, stored_images_of(page));
        std::string expected = c.markup;
        // The path is known only once the conversion has registered the pixel, so the expected
        // text is completed here. 6 is the length of the placeholder, of which a row holds at most
        // one.
        if (auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, pixel_path());
        EXPECT_EQ(out, expected) << c.node;
    }
}

TEST(PmInline, MarksAndRuns) {
    struct Case {
        std::string content;
        std::string markup;
    };
    // Marks wrap from the inside out in list order, so bold then italic gives emph around strong;
    // s and strike are one kind, and link adds nothing. The text call is outermost even when its
    // mark is listed first; it takes the first font family without quotes, and a later size
    // replaces an earlier one. Where two texts meet, characters that would join up are escaped: in
    // Typst a parenthesis after the closing bracket continues the call, -? is a soft hyphen and
    // three dots are an ellipsis.
    const std::vector<Case> cases = {
        {R"([{"type": "text", "text": "a_b", "marks": [{"type": "bold"}, {"type": "italic"}]}])",
         "#emph[#strong[a\\_b]]"},
        {R"([{"type": "text", "text": "a_b", "marks": [{"type": "em"}, {"type": "strong"}]}])",
         "#strong[#emph[a\\_b]]"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "underline"}, {"type": "s"}, {"type": "superscript"},
            {"type": "link", "attrs": {"href": "h"}}, {"type": "subscript"}, {"type": "strike"}]}])",
         "#sub[#super[#strike[#underline[x]]]]"},
        // Each kind of mark wraps once, however often it is listed.
        {R"([{"type": "text", "text": "x", "marks": [{"type": "italic"}, {"type": "bold"}, {"type": "em"},
            {"type": "strong"}, {"type": "italic"}]}])",
         "#strong[#emph[x]]"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontFamily": "'EB Garamond', serif",
            "fontSize": "14pt"}}, {"type": "bold"}]}])",
         "#text(font: \"EB Garamond\", size: 14pt)[#strong[x]]"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontSize": "14pt"}},
            {"type": "textStyle", "attrs": {"fontSize": "9pt", "fontFamily": ""}}]}])",
         "#text(size: 9pt)[x]"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontFamily": ",",
            "fontSize": ""}}]}])",
         "#text()[x]"},
        // A size the engine cannot take is left out of its run alone; one beyond the font sizes is held.
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontSize": "1em) #y"}}]}])", "x"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontSize": "abc",
            "fontFamily": "Serif"}}, {"type": "bold"}]}, {"type": "text", "text": " y"}])",
         "#text(font: \"Serif\")[#strong[x]] y"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontSize": "-3pt"}}]}])", "x"},
        {R"([{"type": "text", "text": "x", "marks": [{"type": "textStyle", "attrs": {"fontSize": "900pt"}}]}])",
         "#text(size: 200pt)[x]"},
        // Text after a closing bracket cannot continue the call.
        {R"([{"type": "text", "text": "a", "marks": [{"type": "bold"}]}, {"type": "text", "text": "(b."},
            {"type": "hardBreak"}, {"type": "text", "text": " c "}, {"type": "image"}, {"type": "text", "text": 3}])",
         "#strong[a]\\(b. \\\n c "},
        // Nor can one text complete a shorthand begun by the one before it.
        {R"([{"type": "text", "text": "x-"}, {"type": "text", "text": "?y", "marks": [{"type": "link"}]},
            {"type": "text", "text": " a."}, {"type": "text", "text": ".."}])",
         "x-\\?y a.\\.\\."},
        {R"({"type": "text"})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_pm_inline(json::parse(c.content)), c.markup) << c.content;
}

// A crafted page: one word carrying a great many marks gives one run with each format once.
TEST(PmInline, AnyNumberOfMarksGivesOneWrapperPerKind) {
    json marks = json::array();
    // Marks 0 to 6 are bold, which makes bold the inner wrapper, and mark 7 is the first of 300
    // italics. One wrapper per mark would nest 300000 calls.
    for (int i = 0; i < 300000; ++i) marks.push_back({{"type", i % 1000 == 7 ? "italic" : "bold"}});
    const json content = json::array({{{"type", "text"}, {"text", "word"}, {"marks", std::move(marks)}}});
    EXPECT_EQ(collect_pm_inline(content), "#emph[#strong[word]]");
}

TEST(PmInline, NormalizeWidth) {
    // A pixel is 0.75pt, so 1.5px gives 1.125pt. The number must begin at the first character and
    // be finite, so a leading space and infpx give auto, while 10pxpx still reads as 10. Widths
    // such as 50% and 3in come back as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"240px", "180pt"}, {"50%", "50%"},   {"abcpx", "auto"}, {"px", "auto"},       {"10pxpx", "7.5pt"},
        {"-4px", "-3pt"},   {" 4px", "auto"}, {"infpx", "auto"}, {"1.5px", "1.125pt"}, {"3in", "3in"},
    };
    for (const auto& [width, length] : cases) EXPECT_EQ(normalize_width(width), length) << width;
}

TEST_F(MatterPage, NestingBeyondTheCapIsLeftOut) {
    // A crafted page of a shared project: one paragraph a thousand and more levels down.
    std::string deep;
    const int levels = 5000;
    for (int i = 0; i < levels; ++i) deep += R"({"type": "blockquote", "content": [)";
    deep += R"({"type": "paragraph", "content": [{"type": "text", "text": "deep"}]})";
    // Closes as many levels as were opened, so the text stays valid JSON and depth alone is what
    // drops the paragraph.
    for (int i = 0; i < levels; ++i) deep += "]}";
    // The comparison with a page holding only the second paragraph shows that the deep text is
    // dropped alone: its neighbour is kept and the page is still built.
    EXPECT_EQ(build("free-form", doc(deep + R"(, {"type": "paragraph", "content": [{"type": "text", "text": "ok"}]})")),
              build("free-form", doc(R"({"type": "paragraph", "content": [{"type": "text", "text": "ok"}]})")));
}

}  // namespace
}  // namespace tlw::format
