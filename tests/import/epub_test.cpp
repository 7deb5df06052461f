// The EPUB reader: the container, the spine, and content documents into blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "import/detect.hpp"
#include "import/epub.hpp"
#include "show.hpp"
#include "support/expect_error.hpp"

namespace tlw::import {
namespace {

using Lines = std::vector<std::string>;
using testing::make_archive;
using testing::show;

std::string xhtml(const std::string& body, const std::string& head = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head>)" + head +
           "</head><body>" + body + "</body></html>";
}

// Parses one document directly, without archive or spine, so no block gets the page break that
// read_epub puts on a document's first block. The parser fills the list it is given, and a fresh
// budget per call keeps the counts of one document out of the next.
Lines read(const std::string& document) {
    std::vector<ImportBlock> blocks;
    ImportBudget budget;
    parse_xhtml_into_blocks(document, blocks, budget);
    return show(blocks);
}

// The caller passes the path with its quotes, so that a test can choose either kind.
std::string container(const std::string& full_path) {
    return R"(<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>)"
           "<rootfile full-path=" +
           full_path + R"( media-type="application/oebps-package+xml"/></rootfiles></container>)";
}

TEST(EpubContainer, FullPathByTextSearch) {
    EXPECT_EQ(opf_path_from_container(container(R"("OEBPS/content.opf")")), "OEBPS/content.opf");
    EXPECT_EQ(opf_path_from_container(container("'OPS/book.opf'")), "OPS/book.opf");
    // The character after the equals sign serves as the closing mark too, even when it is a bar.
    EXPECT_EQ(opf_path_from_container("full-path=|a b|"), "a b");
    // In the last text a two-byte letter stands where the quote belongs. Its first byte \xc3
    // occurs again later, so a search by bytes would find a match and return a path that begins in
    // the middle of a letter; an error is expected instead.
    for (const char* bad : {"<rootfile path=\"x\"/>", "full-path=", "full-path=\"open", "full-path=\xc3\xa9x\xc3\xa9"})
        EXPECT_ERROR_TEXT(opf_path_from_container(bad), "could not locate OPF in container.xml") << bad;
}

// Only an itemref inside the spine counts, and it is dropped when its idref is absent, names no
// item or leads to an empty href. The id "a" is declared twice and the later href wins. The hrefs
// come back as written, with %20 and the fragment still in place.
TEST(EpubSpine, ReadingOrderThroughTheManifest) {
    EXPECT_EQ(
        parse_opf_spine(R"(<opf:package xmlns:opf="urn:opf"><opf:manifest>)"
                        R"(<opf:item id="a" href="a.xhtml"/><opf:item id="b" href="b%20c.xhtml#x"/>)"
                        R"(<opf:item id="c" href=""/><opf:item href="d.xhtml"/><opf:item id="a" href="a2.xhtml"/>)"
                        R"(</opf:manifest><opf:itemref idref="a"/><opf:spine><opf:itemref idref="b"/>)"
                        R"(<opf:itemref idref="ghost"/><opf:itemref idref="c"/><opf:itemref/><opf:itemref idref="a">)"
                        R"(</opf:itemref></opf:spine><opf:itemref idref="b"/></opf:package>)"),
        (std::vector<std::string>{"b%20c.xhtml#x", "a2.xhtml"}));
    EXPECT_ERROR_TEXT(parse_opf_spine("<package><spine></package>"),
                      "opf parse: end tag </package> does not match <spine>");
}

TEST(EpubXhtml, InlineElementsNest) {
    // A run ends where the set of open formatting elements changes, so the b element gives three
    // runs and the inner one carries both marks. The spaces stay in the runs they were written in.
    EXPECT_EQ(read(xhtml("<p>a <b>b <i>bi</i> b</b> a</p>")), Lines{"-- Normal: a {b:b }{bi:bi}{b: b} a"});
    EXPECT_EQ(read(xhtml("<p><strong>s</strong><em>e</em><u>u</u><s>x</s><strike>x</strike><del>d</del>"
                         "<sup>2</sup><sub>3</sub><span>n</span></p>")),
              Lines{"-- Normal: {b:s}{i:e}{u:u}{s:x}{s:x}{s:d}{^:2}{_:3}n"});
}

TEST(EpubXhtml, BlockElementsAndTheirStyles) {
    // Headings stop at h3; h4 to h6 become Normal text. A br turns into a space, and paragraphs
    // with only white space or an image leave no block, whereas the DOCX reader keeps empty
    // paragraphs.
    EXPECT_EQ(read(xhtml("<h1>One</h1><h2>Two</h2><h3>Three</h3><h4>Four</h4><h5>5</h5><h6>6</h6>"
                         "<blockquote>Q</blockquote><ul><li>L</li></ul><div>D</div><p>P<br/>Q</p><p>  </p>"
                         "<p><img src=\"x.png\"/></p>")),
              (Lines{"H- Heading1: One", "H- Heading2: Two", "H- Heading3: Three", "-- Normal: Four", "-- Normal: 5",
                     "-- Normal: 6", "-- Quote: Q", "-- Normal: L", "-- Normal: D", "-- Normal: P Q"}));
}

TEST(EpubXhtml, ContainerTextIsKeptAroundNestedBlocks) {
    EXPECT_EQ(read(xhtml("<div>line <b>one</b><p>para</p></div>")),
              (Lines{"-- Normal: line {b:one}", "-- Normal: para"}));
    // Once the inner paragraph ends, text belongs to the blockquote again, so "after" takes the
    // Quote style while the paragraph itself is Normal.
    EXPECT_EQ(read(xhtml("<blockquote><p>para</p>after</blockquote>")), (Lines{"-- Normal: para", "-- Quote: after"}));
    EXPECT_EQ(read(xhtml("loose <p>p</p> tail")), (Lines{"-- Normal: loose", "-- Normal: p", "-- Normal: tail"}));
}

TEST(EpubXhtml, HeadTitleStylesAndScripts) {
    // The head's title is gathered before the first block and becomes a block of its own; style
    // sheets and scripts are not text.
    EXPECT_EQ(read(xhtml("<p>Body</p><script>var x = 1;</script>", "<title>Book</title><style>p { }</style>")),
              (Lines{"-- Normal: Book", "-- Normal: Body"}));
}

TEST(EpubXhtml, Entities) {
    EXPECT_EQ(resolve_xhtml_text("a&nbsp;b &mdash; &amp;&lt;&#x41;&#66; &eacute;&hellip; &bogus; &NBSP;"),
              "a\u00A0b \u2014 &<AB \u00E9\u2026 &bogus; &NBSP;");
    // Entities are resolved before white space is collapsed, so the no-break spaces end up as
    // plain spaces in the blocks.
    EXPECT_EQ(read(xhtml("<p>Tea&nbsp;&amp;&nbsp;toast &mdash; <i>at&nbsp;noon</i></p>")),
              Lines{"-- Normal: Tea & toast — {i:at noon}"});
}

TEST(EpubXhtml, CutOffAndMalformedDocumentsKeepTheirText) {
    std::string document = xhtml("<p>one</p><p>two <b>bold</b> and more</p>");
    // The cut falls right after "and", with p, body and html still open; the end of input closes
    // the open paragraph instead of discarding it.
    EXPECT_EQ(read(document.substr(0, document.find("and more") + 3)),
              (Lines{"-- Normal: one", "-- Normal: two {b:bold} and"}));
    // The unclosed i makes the end tag of p a mismatch, and what was gathered up to there is still
    // kept. The DOCX reader throws for both kinds of damage.
    EXPECT_EQ(read(xhtml("<p>one</p><p>two <i>x</p>")), (Lines{"-- Normal: one", "-- Normal: two {i:x}"}));
}

TEST(Epub, ReadingOrderPageBreaksAndFolders) {
    auto opf = [](const std::string& spine) {
        return R"(<package xmlns="http://www.idpf.org/2007/opf"><manifest><item id="c1" href="text/c1.xhtml"/>)"
               R"(<item id="c2" href="c2.xhtml"/><item id="c3" href="c3.xhtml"/><item id="gone" href="gone.xhtml"/>)"
               R"(<item id="bad" href="bad.xhtml"/></manifest><spine>)" +
               spine + "</spine></package>";
    };
    std::string spine = R"(<itemref idref="c1"/><itemref idref="gone"/><itemref idref="bad"/><itemref idref="c2"/>)"
                        R"(<itemref idref="c3"/>)";
    // The entry gone.xhtml is in the manifest but not in the archive, and bad.xhtml is not UTF-8;
    // both are skipped without an error. Hrefs are taken relative to the folder of the package
    // document, so OPS/c2.xhtml is read and not the c2.xhtml at the root.
    zip::Bytes bytes = make_archive({
        {"META-INF/container.xml", container("'OPS/content.opf'")},
        {"OPS/content.opf", opf(spine)},
        {"OPS/text/c1.xhtml", xhtml("<h1>One</h1><p>a</p><p>b</p>")},
        {"OPS/bad.xhtml", "\xff"},
        {"OPS/c2.xhtml", xhtml("<h1>Two</h1><p>c</p>")},
        {"OPS/c3.xhtml", xhtml("<p></p><h1>Three</h1><p>d</p>")},
        {"c2.xhtml", xhtml("<p>not this one</p>")},
    });
    zip::Reader archive = zip::Reader::open_memory(bytes);
    std::vector<ImportBlock> blocks = read_epub(archive);
    // The empty paragraph that opens c3.xhtml gives no block, so the page break falls on its
    // heading.
    EXPECT_EQ(show(blocks), (Lines{"HP Heading1: One", "-- Normal: a", "-- Normal: b", "HP Heading1: Two",
                                   "-- Normal: c", "HP Heading1: Three", "-- Normal: d"}));
    // The marked blocks are 0, 3 and 5. Block 0 carries a mark itself, so no manual break is added
    // and the third break is at 5.
    Proposal proposal = propose_breaks(blocks, std::string("page_break"));
    ASSERT_EQ(proposal.breaks.size(), 3u);
    EXPECT_EQ(proposal.breaks[2].block_index, 5u);
    EXPECT_EQ(proposal.breaks[2].source, "page_break");

    // A package document at the root: the hrefs are the entry names.
    zip::Bytes root = make_archive({
        {"META-INF/container.xml", container(R"("content.opf")")},
        {"content.opf", opf(R"(<itemref idref="c2"/>)")},
        {"c2.xhtml", xhtml("<p>at the root</p>")},
    });
    zip::Reader root_archive = zip::Reader::open_memory(root);
    EXPECT_EQ(show(read_epub(root_archive)), Lines{"-P Normal: at the root"});

    // A spine that resolves to nothing: no blocks, no error.
    zip::Bytes empty = make_archive({
        {"META-INF/container.xml", container(R"("content.opf")")},
        {"content.opf", opf(R"(<itemref idref="gone"/>)")},
    });
    zip::Reader empty_archive = zip::Reader::open_memory(empty);
    EXPECT_TRUE(read_epub(empty_archive).empty());
}

// Looks under TLW_SOURCE_DIR when that variable is set, else under the directory compiled in. The
// file is opened as binary because an archive must arrive without any translation of line endings,
// and a missing file throws with the name of a script beside the fixtures.
zip::Bytes read_fixture(const std::string& name) {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    std::filesystem::path dir = source ? std::filesystem::path(source) : std::filesystem::path(TLW_DEFAULT_SOURCE_DIR);
    std::ifstream in(dir / "tests" / "fixtures" / "import" / "epub_titles" / name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name + " (tests/fixtures/import/epub_titles.sh)");
    return zip::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A document's head title is text only when it says what the body does not: pandoc titles every
// chapter with its file name and the title page with the book's title, and those must not end up
// as paragraphs between the chapters.
TEST(EpubTitles, TitlesThatRepeatSomethingAreLeftOut) {
    const Lines pandoc_book{"HP Heading1: Saltwind", "HP Heading1: The Ford",
                            "-- Normal: The carts had stopped at the ford.", "HP Heading1: Morning",
                            "-- Normal: Morning came grey and slow."};
    for (const char* name : {"pandoc-epub3.epub", "pandoc-epub2.epub"}) {
        SCOPED_TRACE(name);
        zip::Bytes bytes = read_fixture(name);
        zip::Reader archive = zip::Reader::open_memory(bytes);
        EXPECT_EQ(show(read_epub(archive)), pandoc_book);
    }

    struct Row {
        const char* why;
        const char* file;
        const char* head;
        const char* body;
        Lines blocks;
    };
    // A title that is kept becomes the first block and takes the page break; when it is left out,
    // the mark passes to the first block of the body. Comparison ignores surrounding and repeated
    // white space, as in the wrapped "The Storm". A title that looks like a file name goes even if
    // it names another document, as Section0001.HTML does.
    const Row rows[] = {
        {"a chapter title the body does not repeat",
         "c1.xhtml",
         "<title>Chapter One: The Ford</title>",
         "<h1>I</h1><p>a</p>",
         {"-P Normal: Chapter One: The Ford", "H- Heading1: I", "-- Normal: a"}},
        {"a title and no heading",
         "c1.xhtml",
         "<title>Letters Home</title>",
         "<p>a</p>",
         {"-P Normal: Letters Home", "-- Normal: a"}},
        {"the first heading, wrapped over lines",
         "c1.xhtml",
         "<title>  The\n  Storm </title>",
         "<h2>The Storm</h2><p>a</p>",
         {"HP Heading2: The Storm", "-- Normal: a"}},
        {"the first heading of a level read as plain text",
         "c1.xhtml",
         "<title>Coda</title>",
         "<h4>Coda</h4>",
         {"-P Normal: Coda"}},
        {"the book's title",
         "c1.xhtml",
         "<title>Harbour Lights</title>",
         "<h1>Prologue</h1>",
         {"HP Heading1: Prologue"}},
        {"the document's own file name", "part-two", "<title>part-two</title>", "<p>a</p>", {"-P Normal: a"}},
        {"a file name of another document",
         "c1.xhtml",
         "<title>Section0001.HTML</title>",
         "<p>a</p>",
         {"-P Normal: a"}},
        {"an empty title", "c1.xhtml", "<title> </title>", "<p>a</p>", {"-P Normal: a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        zip::Bytes bytes = make_archive({
            {"META-INF/container.xml", container(R"("content.opf")")},
            {"content.opf", std::string(R"(<package xmlns="http://www.idpf.org/2007/opf" )"
                                        R"(xmlns:dc="http://purl.org/dc/elements/1.1/"><metadata>)"
                                        R"(<dc:title> Harbour Lights </dc:title></metadata><manifest>)"
                                        R"(<item id="c" href=")") +
                                row.file + R"("/></manifest><spine><itemref idref="c"/></spine></package>)"},
            {row.file, xhtml(row.body, row.head)},
        });
        zip::Reader archive = zip::Reader::open_memory(bytes);
        EXPECT_EQ(show(read_epub(archive)), row.blocks);
    }
}

// A spine that lists one document again and again: the document is read once. A book of many
// different documents stops with a plain error once their text passes what an import keeps; the
// archives stay small because each document compresses to almost nothing.
TEST(Epub, RepeatedAndOversizedContent) {
    // Every document has the same body, and its repeats stand next to each other in the spine.
    auto book = [](int documents, int repeats, const std::string& body) {
        std::string manifest, spine;
        for (int d = 0; d < documents; ++d) {
            manifest += "<item id=\"c" + std::to_string(d) + "\" href=\"c" + std::to_string(d) + ".xhtml\"/>";
            for (int r = 0; r < repeats; ++r) spine += "<itemref idref=\"c" + std::to_string(d) + "\"/>";
        }
        std::vector<std::pair<std::string, std::string>> entries{
            {"META-INF/container.xml", container(R"("content.opf")")},
            {"content.opf", "<package><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"}};
        for (int d = 0; d < documents; ++d) entries.emplace_back("c" + std::to_string(d) + ".xhtml", xhtml(body));
        return make_archive(entries);
    };

    // Two documents listed 1000 times each would come to 1.8 GB if each mention were read, far
    // past both import bounds; read once, they are 1.8 MB.
    const std::string page(900'000, 'a');
    zip::Bytes repeated = book(2, 1000, "<p>" + page + "</p>");
    zip::Reader repeated_archive = zip::Reader::open_memory(repeated);
    std::vector<ImportBlock> blocks = read_epub(repeated_archive);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].text, page);

    // Eighty documents hold 72,000,000 bytes of text, past the 64 MB bound on text but far below
    // the 512 MB bound on reading, so the text bound is the one that answers.
    zip::Bytes wordy = book(80, 1, "<p>" + page + "</p>");
    zip::Reader wordy_archive = zip::Reader::open_memory(wordy);
    EXPECT_ERROR_TEXT(read_epub(wordy_archive), "The file is too large to import: it holds more than 64 MB of text.");
}

}  // namespace
}  // namespace tlw::import
