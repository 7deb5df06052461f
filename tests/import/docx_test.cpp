// The DOCX reader over hand-written main document parts.
#include <gtest/gtest.h>

#include "import/docx.hpp"
#include "show.hpp"
#include "support/expect_error.hpp"

namespace tlw::import {
namespace {

using Lines = std::vector<std::string>;
using testing::make_archive;
using testing::show;

// The opening markup before the body is 92 bytes long, and the error offsets in Failures count it.
std::string doc(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="urn:w" xmlns:mc="urn:mc"><w:body>)" + body +
           "</w:body></w:document>";
}

// Each block is shown as two flags, H for a heading and P for a page break before it, then the
// style and the runs, with a formatted run in braces.
Lines read(const std::string& body) { return show(parse_docx_document(doc(body))); }

// Empty paragraphs stay as blocks of their own, while the line breaks and indents between elements
// are not text and leave no trace.
TEST(Docx, ParagraphsStylesAndEmptyParagraphs) {
    EXPECT_EQ(
        read(R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t>One</w:t></w:r></w:p>)"
             R"(<w:p/><w:p></w:p>)"
             R"(<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t xml:space="preserve"> Two </w:t></w:r></w:p>)"
             "\n  <w:p>\n    <w:r><w:t>Three</w:t></w:r>\n  </w:p>"),
        (Lines{"H- Heading2: One", "-- Normal: ", "H- Title: Two", "-- Normal: Three"}));
}

TEST(Docx, RunToggles) {
    struct Case {
        const char* props;
        const char* expected;
    };
    // The off values match in exact lower case, so "False" leaves bold on. Of two vertAlign
    // elements the last one decides. Complex-script bold, double strike and the two kinds of
    // capitals change nothing.
    const Case cases[] = {
        {R"(<w:b/>)", "{b:x}"},
        {R"(<w:b w:val="true"/>)", "{b:x}"},
        {R"(<w:b w:val="1"/>)", "{b:x}"},
        {R"(<w:b w:val="on"/>)", "{b:x}"},
        {R"(<w:b w:val="false"/>)", "x"},
        {R"(<w:b w:val="0"/>)", "x"},
        {R"(<w:b w:val="off"/>)", "x"},
        {R"(<w:b w:val="none"/>)", "x"},
        {R"(<w:b w:val="False"/>)", "{b:x}"},
        {R"(<w:i/><w:u w:val="single"/><w:strike/>)", "{ius:x}"},
        {R"(<w:u w:val="none"/>)", "x"},
        {R"(<w:vertAlign w:val="superscript"/>)", "{^:x}"},
        {R"(<w:vertAlign w:val="subscript"/>)", "{_:x}"},
        {R"(<w:vertAlign w:val="superscript"/><w:vertAlign w:val="baseline"/>)", "x"},
        {R"(<w:bCs/><w:dstrike/><w:caps/><w:smallCaps/>)", "x"},
        // a property after the text still counts: the run is finished at its end
        {R"(</w:rPr><w:t>x</w:t><w:rPr><w:b/>)", "{b:x}"},
    };
    for (const auto& c : cases) {
        // The last case closes rPr itself and brings its own w:t, so the default text is added
        // only where the properties hold none; otherwise that run would read "xx".
        std::string body = std::string("<w:p><w:r><w:rPr>") + c.props + "</w:rPr>" +
                           (std::string(c.props).find("<w:t>") == std::string::npos ? "<w:t>x</w:t>" : "") +
                           "</w:r></w:p>";
        EXPECT_EQ(read(body), Lines{std::string("-- Normal: ") + c.expected}) << c.props;
    }
}

TEST(Docx, ParagraphRunPropertiesAndStylesAreNotApplied) {
    // The w:b inside pPr formats the paragraph mark, not the text, and the style named by rStyle
    // is not looked up, so the run stays plain.
    EXPECT_EQ(read(R"(<w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:rStyle w:val="Strong"/></w:rPr>)"
                   R"(<w:t>plain</w:t></w:r></w:p>)"),
              Lines{"-- Normal: plain"});
}

TEST(Docx, PageBreaksMarkTheNextParagraph) {
    std::string p = "<w:p><w:r><w:t>p</w:t></w:r></w:p>";
    std::string with_break = R"(<w:p><w:r><w:t>p</w:t><w:br w:type="page"/></w:r></w:p>)";
    std::string column = R"(<w:p><w:r><w:t>p</w:t><w:br w:type="column"/></w:r></w:p>)";
    // The break in the fourth paragraph marks the fifth. The column break marks nothing, and the
    // page break in the last paragraph has no paragraph after it to mark.
    EXPECT_EQ(read(p + p + p + with_break + p + column + p + with_break),
              (Lines{"-- Normal: p", "-- Normal: p", "-- Normal: p", "-- Normal: p", "-P Normal: p", "-- Normal: p",
                     "-- Normal: p", "-- Normal: p"}));
    // a break alone in an empty paragraph, and a rendered page break that means nothing
    EXPECT_EQ(read(R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p><w:p><w:r><w:lastRenderedPageBreak/>)"
                   R"(<w:t>q</w:t></w:r></w:p><w:p><w:r><w:t>r</w:t></w:r></w:p>)"),
              (Lines{"-- Normal: ", "-P Normal: q", "-- Normal: r"}));
}

TEST(Docx, LineBreaksTabsAndNoBreakHyphensKeepWordsApart) {
    // Line breaks, carriage returns and tabs each become one space, so the words around them do
    // not run together.
    EXPECT_EQ(read(R"(<w:p><w:r><w:t>one</w:t><w:br/><w:t>two</w:t><w:tab/><w:t>three</w:t>)"
                   R"(<w:noBreakHyphen/><w:t>four</w:t><w:cr/><w:t>five</w:t></w:r></w:p>)"),
              Lines{"-- Normal: one two three\u2011four five"});
    // tab stops in the paragraph properties are no tabs of the text
    EXPECT_EQ(read(R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>)"
                   R"(<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>)"),
              Lines{"-- Normal: ab"});
}

TEST(Docx, TrackedChangesFieldsAndTables) {
    // Deleted text and field instructions sit in delText and instrText, which are not read; the
    // inserted run and the field's result are ordinary w:t. The paragraph of each table cell
    // becomes a block, in document order.
    EXPECT_EQ(read(R"(<w:p><w:del><w:r><w:delText>gone </w:delText></w:r></w:del><w:ins><w:r><w:t>new </w:t></w:r>)"
                   R"(</w:ins><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:t>7</w:t></w:r></w:p>)"
                   R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t>)"
                   R"(</w:r></w:p></w:tc></w:tr></w:tbl>)"),
              (Lines{"-- Normal: new 7", "-- Normal: a", "-- Normal: b"}));
}

// The inner paragraph ends first, so its block comes before the anchoring one, whose runs and
// style must survive the nesting: Heading1 does not leak out to it.
TEST(Docx, TextBoxParagraphsKeepEveryWordOnce) {
    // The box's paragraph is a block of its own; the anchoring paragraph keeps its text on both
    // sides and its formatting; the fallback copy of the box is read not at all.
    EXPECT_EQ(
        read(R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Before </w:t></w:r>)"
             R"(<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><w:txbxContent>)"
             R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Inside</w:t></w:r></w:p>)"
             R"(</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>)"
             R"(<w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback>)"
             R"(</mc:AlternateContent><w:t>anchored</w:t></w:r><w:r><w:t xml:space="preserve"> after.</w:t></w:r>)"
             R"(</w:p>)"),
        (Lines{"H- Heading1: Inside", "-- Normal: {b:Before }anchored after."}));
}

TEST(Docx, EntitiesAndOtherPrefixes) {
    EXPECT_EQ(read(R"(<w:p><w:r><w:t>Fish &amp; chips &#8212; &#x263A;</w:t></w:r></w:p>)"),
              Lines{"-- Normal: Fish & chips — \u263A"});
    // the main namespace bound to another prefix gives nothing
    EXPECT_TRUE(parse_docx_document(R"(<x:document xmlns:x="urn:w"><x:body><x:p><x:r><x:t>a</x:t></x:r></x:p>)"
                                    R"(</x:body></x:document>)")
                    .empty());
}

TEST(Docx, Failures) {
    // The offset is where the wrong end tag begins: 92 bytes of wrapper plus 16 up to and
    // including the letter a.
    EXPECT_ERROR_TEXT(parse_docx_document(doc("<w:p><w:r><w:t>a</w:r></w:p>")),
                      "xml parse error at 108: end tag </w:r> does not match <w:t>");
    // This input does without the wrapper, and its whole length is 54 bytes, so the offset is the
    // end of the input.
    EXPECT_ERROR_TEXT(parse_docx_document(R"(<w:document xmlns:w="urn:w"><w:body><w:p><w:r><w:t>cut)"),
                      "xml parse error at 54: end of input inside element <w:t>");
    zip::Bytes no_part = make_archive({{"word/styles.xml", "<w:styles/>"}});
    zip::Reader archive = zip::Reader::open_memory(no_part);
    EXPECT_ERROR_TEXT(read_docx(archive), "docx missing word/document.xml: No such file");
    // The lone byte \xe9 begins a UTF-8 sequence that the next character does not continue, so the
    // part is refused as a whole.
    zip::Bytes latin1 = make_archive({{"word/document.xml", "<w:document>\xe9</w:document>"}});
    zip::Reader bad = zip::Reader::open_memory(latin1);
    EXPECT_ERROR_TEXT(read_docx(bad), "read document.xml: not valid UTF-8");
}

TEST(Docx, RunsPastTheBoundFailAsTooLarge) {
    // One-letter runs of changing formatting: little text, and before the bound a record and an
    // answer object for each run.
    std::string body = "<w:p>";
    body.reserve((max_import_runs + 1) * 32);
    // The loop goes one past the bound. Formatting alternates between plain and bold, and the text
    // is one byte per run, about 2.5 MB, so the bound on runs is met long before the 64 MB bound
    // on text.
    for (std::size_t i = 0; i <= max_import_runs; ++i)
        body += i % 2 ? "<w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r>" : "<w:r><w:t>a</w:t></w:r>";
    body += "</w:p>";
    EXPECT_ERROR_TEXT(parse_docx_document(doc(body)),
                      "The file is too large to import: it holds more than 2,500,000 runs of formatting.");
}

}  // namespace
}  // namespace tlw::import
