// The assembly: content documents, the archive's entries and their order and compression, the
// package document and the tables of contents, and the cover.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "db/settings.hpp"
#include "epub/epub.hpp"
#include "epub/support.hpp"
#include "images/support.hpp"
#include "support/expect_error.hpp"
#include "support/project_file.hpp"
#include "xml/reader.hpp"

namespace tlw::epub {
namespace {

using namespace testing;
using tlw::testing::ProjectFile;

// Builds a page with a short default body. The last field is "front" for back pages too: in these
// tests a page's place in the book follows from the list it is put in.
EpubPage page(std::string title, std::string role, std::string html = "<p>x</p>") {
    return EpubPage{std::move(title), std::move(role), std::move(html), "front"};
}

// The title gets its ampersand, double quotes and angle brackets escaped, while the apostrophe
// stays. The body passes through untouched, even a bare "&", so it has to be finished markup when
// it is handed over.
TEST(WrapXhtml, FramesTheBodyAndEscapesOnlyTheTitle) {
    EXPECT_EQ(wrap_xhtml("Tom & \"Jerry\" <1> 'x'", "<p>a & b</p>\n<p>c</p>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE html>\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
              "<head>\n"
              "  <meta charset=\"UTF-8\" />\n"
              "  <title>Tom &amp; &quot;Jerry&quot; &lt;1&gt; 'x'</title>\n"
              "  <link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet.css\" />\n"
              "</head>\n"
              "<body>\n"
              "<div class=\"ebook-body\">\n"
              "<p>a & b</p>\n<p>c</p>\n"
              "</div>\n"
              "</body>\n"
              "</html>");
}

// Roles are matched exactly: "Title" with a capital and " toc" with a space fall back to
// "bodymatter", as an unknown or empty role does.
TEST(Sections, PageTypesFollowTheRoleAndChaptersCountFromOne) {
    const std::pair<std::string, std::string> roles[] = {
        {"title", "titlepage"},
        {"toc", "toc"},
        {"copyright", "copyright-page"},
        {"dedication", "dedication"},
        {"epigraph", "epigraph"},
        {"foreword", "foreword"},
        {"preface", "preface"},
        {"prologue", "prologue"},
        {"epilogue", "epilogue"},
        {"afterword", "afterword"},
        {"acknowledgments", "acknowledgments"},
        {"bibliography", "bibliography"},
        {"glossary", "glossary"},
        {"half-title", "bodymatter"},
        {"Title", "bodymatter"},
        {" toc", "bodymatter"},
        {"", "bodymatter"},
    };
    for (const auto& [role, type] : roles) EXPECT_EQ(epub_type_for_role(role), type) << role;
    EXPECT_EQ(build_page_html(page("C", "copyright"), "<p>c</p>"),
              "<section epub:type=\"copyright-page\" id=\"page-copyright\">\n<p>c</p>\n</section>");
    // An empty body keeps both of its line breaks, which leaves one blank line in the section.
    EXPECT_EQ(build_page_html(page("H", "half-title"), ""),
              "<section epub:type=\"bodymatter\" id=\"page-half-title\">\n\n</section>");
    // A role that would break the attribute is escaped there.
    EXPECT_EQ(build_page_html(page("Q", "a\"b<c&"), "x"),
              "<section epub:type=\"bodymatter\" id=\"page-a&quot;b&lt;c&amp;\">\nx\n</section>");
    // The index counts from zero and the id from one, so index 10 becomes chapter-11.
    EXPECT_EQ(build_chapter_html(10, "<p>k</p>"),
              "<section epub:type=\"chapter\" id=\"chapter-11\">\n<p>k</p>\n</section>");
    EXPECT_EQ(front_page_landmark("title"), Landmark::titlepage);
    EXPECT_EQ(front_page_landmark("toc"), Landmark::toc);
    EXPECT_EQ(front_page_landmark("Title"), Landmark::bodymatter);
}

// Gives each test an empty project and a request with the metadata filled in but no pages or
// chapters. A test changes the request and then exports, and may do so several times, since every
// run works from the request as it stands. The title carries an ampersand, quotes and a four-byte
// character so that escaping and encoding are exercised throughout.
struct Export : ::testing::Test {
    ProjectFile project;
    EpubExportRequest request;
    Export() {
        request.title = "Book & \"Title\" \xF0\x9D\x84\x9E";
        request.author = "Ann Author";
        request.description = "About it";
        request.css = "p { margin: 0; }";
    }
    Bytes run() { return export_epub(project.conn(), request); }
};

TEST_F(Export, WritesTheEntriesInOrderPicturesStoredTheRestDeflated) {
    // The cover and the chapter's picture differ in size, so their bytes cannot be mistaken for
    // each other in the checks below.
    auto cover_id = store_image(project.conn(), png(40, 30, 3), "image/png");
    auto image_id = store_image(project.conn(), png(20, 10, 4), "image/png");
    // The setting is text, and a leading plus sign is accepted as part of the number.
    db::set_book_setting(project.conn(), "cover_image_id", "+" + std::to_string(cover_id));
    request.front_pages = {page("Title", "title"), page("", "copyright"), page("Contents", "toc")};
    // 101 chapters take the numbering past two digits. The first one refers to the stored picture
    // by its internal address, which the export has to replace with the path of the archive entry.
    for (int i = 0; i < 101; ++i)
        request.chapters.push_back(EpubChapter{
            "Chapter " + std::to_string(i + 1), "",
            i == 0 ? "<p><img alt=\"\" src=\"tlw-image://" + std::to_string(image_id) + "\" /></p>" : "<p>text</p>"});
    // A back page with the role "toc" checks that only a front page can be the landmark of the
    // contents.
    request.back_pages = {page("Afterword", "toc")};
    Bytes epub = run();

    // The order is part of the result. An EPUB needs its mimetype entry first and uncompressed, so
    // that a reader can recognise the file from its opening bytes; the package document and both
    // tables of contents come last.
    std::vector<std::string> expected = {"mimetype",
                                         "META-INF/container.xml",
                                         "META-INF/com.apple.ibooks.display-options.xml",
                                         "OEBPS/stylesheet.css",
                                         "OEBPS/cover.png",
                                         "OEBPS/images/img-" + std::to_string(image_id) + ".png",
                                         "OEBPS/front_00.xhtml",
                                         "OEBPS/front_01.xhtml",
                                         "OEBPS/front_02.xhtml"};
    for (int i = 0; i < 101; ++i) {
        char name[32];
        // The width is a minimum: 7 gives chapter_07 and 100 gives chapter_100.
        std::snprintf(name, sizeof name, "OEBPS/chapter_%02d.xhtml", i);
        expected.push_back(name);
    }
    expected.insert(expected.end(), {"OEBPS/back_00.xhtml", "OEBPS/content.opf", "OEBPS/toc.ncx", "OEBPS/nav.xhtml"});
    auto all = entries(epub);
    // This has to stop the test on a mismatch, because the checks after it reach into the entries
    // by position.
    ASSERT_EQ(names(epub), expected);
    for (const auto& e : all) {
        // Pictures are stored because formats such as PNG are compressed already; the mimetype
        // entry is stored because the format demands it.
        bool stored = e.name == "mimetype" || e.name.starts_with("OEBPS/cover") || e.name.starts_with("OEBPS/images/");
        EXPECT_EQ(e.method, stored ? zip::Method::stored : zip::Method::deflated) << e.name;
    }
    EXPECT_EQ(all[0].data, "application/epub+zip");
    EXPECT_EQ(all[3].data, request.css);
    EXPECT_EQ(all[4].data, entry(epub, "OEBPS/cover.png"));
    // The cover must be the very bytes that were put into the project, not a picture encoded anew.
    Bytes cover_png = png(40, 30, 3);
    EXPECT_EQ(all[4].data, std::string(cover_png.begin(), cover_png.end()));
    EXPECT_EQ(all[2].data,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<display_options>\n  <platform name=\"*\">\n"
              "    <option name=\"specified-fonts\">true</option>\n  </platform>\n</display_options>\n");

    // File names count from zero and section ids from one: chapter_10 holds chapter-11.
    EXPECT_NE(entry(epub, "OEBPS/chapter_10.xhtml").find("<section epub:type=\"chapter\" id=\"chapter-11\">"),
              std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/chapter_100.xhtml").find("id=\"chapter-101\""), std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/chapter_00.xhtml").find("src=\"images/img-" + std::to_string(image_id) + ".png\""),
              std::string::npos);

    std::string opf = entry(epub, "OEBPS/content.opf");
    EXPECT_NE(
        opf.find("<item id=\"cover-image\" href=\"cover.png\" media-type=\"image/png\" properties=\"cover-image\"/>"),
        std::string::npos);
    EXPECT_NE(opf.find("<meta name=\"cover\" content=\"cover-image\"/>"), std::string::npos);
    // Every content document is in the spine, the untitled one too, in order.
    EXPECT_EQ(count(opf, "<itemref "), 105u);
    // The spine sets the reading order, so the positions of its references are compared: front
    // pages before the chapters, and the chapters before the back page.
    EXPECT_LT(opf.find("idref=\"front_01_xhtml\""), opf.find("idref=\"chapter_00_xhtml\""));
    EXPECT_LT(opf.find("idref=\"chapter_100_xhtml\""), opf.find("idref=\"back_00_xhtml\""));

    // Untitled documents have no entry; the back page with role "toc" is body matter.
    std::string nav = entry(epub, "OEBPS/nav.xhtml");
    EXPECT_EQ(nav.find("front_01.xhtml"), std::string::npos);
    EXPECT_NE(nav.find("<a epub:type=\"titlepage\" href=\"front_00.xhtml\">Title</a>"), std::string::npos);
    EXPECT_NE(nav.find("<a epub:type=\"toc\" href=\"front_02.xhtml\">Contents</a>"), std::string::npos);
    EXPECT_NE(nav.find("<a epub:type=\"bodymatter\" href=\"back_00.xhtml\">Afterword</a>"), std::string::npos);
    // Three front pages, 101 chapters and one back page make 105 documents; without the untitled
    // one 104 are left. The navigation document lists each of them twice, once as contents and
    // once as a landmark, while the NCX lists them once.
    EXPECT_EQ(count(nav, "<li>"), 2u * 104u);
    EXPECT_EQ(count(entry(epub, "OEBPS/toc.ncx"), "<navPoint "), 104u);
}

TEST_F(Export, PackageDocumentHoldsTheMetadataOnce) {
    // An empty language falls back to "en".
    request.language = "";
    request.chapters = {EpubChapter{"Tom & \"Jerry\"", "", "<p>a</p>"}};
    Bytes epub = run();
    std::string opf = entry(epub, "OEBPS/content.opf");
    EXPECT_NE(
        opf.find("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"epub-id-1\">"),
        std::string::npos);
    EXPECT_NE(opf.find("<dc:title>Book &amp; &quot;Title&quot; \xF0\x9D\x84\x9E</dc:title>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:language>en</dc:language>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:creator id=\"epub-creator-0\">Ann Author</dc:creator>"), std::string::npos);
    EXPECT_NE(opf.find("<meta refines=\"#epub-creator-0\" property=\"role\" scheme=\"marc:relators\">aut</meta>"),
              std::string::npos);
    EXPECT_NE(opf.find("<dc:description>About it</dc:description>"), std::string::npos);
    EXPECT_EQ(count(opf, "id=\"epub-creator-0\""), 1u);
    // No cover setting was made in this project, so the package must not announce a cover.
    EXPECT_EQ(opf.find("name=\"cover\""), std::string::npos);
    EXPECT_NE(opf.find("<reference type=\"toc\" title=\"Table Of Contents\" href=\"nav.xhtml\"/>"), std::string::npos);

    // Cuts out the text after a marker. The length of 45 is the nine characters of "urn:uuid:" and
    // the 36 of the UUID. A missing marker gives an empty string, which the pattern below rejects.
    auto identifier = [](const std::string& doc, const std::string& before) {
        auto at = doc.find(before);
        return at == std::string::npos ? std::string() : doc.substr(at + before.size(), 45);
    };
    std::string uuid = identifier(opf, "<dc:identifier id=\"epub-id-1\">");
    // The pattern demands a random UUID of version 4: the third group starts with 4 and the fourth
    // with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        uuid, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << uuid;
    // The NCX must repeat the identifier of the package, or the two would describe different
    // books. A second export of the same request gets a new one.
    EXPECT_EQ(identifier(entry(epub, "OEBPS/toc.ncx"), "<meta name=\"dtb:uid\" content=\""), uuid);
    EXPECT_NE(identifier(entry(run(), "OEBPS/content.opf"), "<dc:identifier id=\"epub-id-1\">"), uuid);
    // The time of change has whole seconds and ends in "Z" for UTC. Its value depends on the
    // clock, so just the form is checked.
    EXPECT_TRUE(std::regex_search(
        opf, std::regex("<meta property=\"dcterms:modified\">\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ</meta>")));

    // The title element escapes the chapter title; the tables of contents escape it as XML text.
    EXPECT_NE(entry(epub, "OEBPS/chapter_00.xhtml").find("<title>Tom &amp; &quot;Jerry&quot;</title>"),
              std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/nav.xhtml").find(">Tom &amp; &quot;Jerry&quot;</a>"), std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/nav.xhtml").find("<title>Table Of Contents</title>"), std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/toc.ncx").find("<text>Table Of Contents</text>"), std::string::npos);

    // Only a language that is really empty is replaced: a single space is written out as it is. An
    // empty description, by contrast, leaves its element out.
    request.language = " ";
    request.description = "";
    opf = entry(run(), "OEBPS/content.opf");
    EXPECT_NE(opf.find("<dc:language> </dc:language>"), std::string::npos);
    EXPECT_EQ(opf.find("dc:description"), std::string::npos);
}

TEST_F(Export, CoverComesFromTheBookSettingWhenItNamesAPicture) {
    auto jpeg_id =
        store_image(project.conn(), *images::encode_jpeg(images::testing::pattern(30, 20, 3, 1), 90), "image/jpeg");
    // These five bytes begin like a WebP file but hold no picture. Such a cover is kept under its
    // own type, while a WebP that can be decoded goes into the book as a PNG.
    auto webp_id = store_image(project.conn(), {'R', 'I', 'F', 'F', 1}, "image/webp");
    // A media type the export has no extension for gets ".bin".
    auto odd_id = store_image(project.conn(), {1, 2, 3}, "application/x-odd");
    auto good_webp_id =
        store_image(project.conn(), images::testing::encode_webp(images::testing::pattern(30, 20, 3, 1)), "image/webp");
    struct Case {
        std::string setting;
        std::string cover;  // empty: none
    };
    // The setting must be a whole number and nothing more: a plus sign in front is taken, a
    // trailing space is not. A number such as 999 that belongs to no stored picture means no
    // cover, just like an empty setting, and the export still succeeds.
    const Case cases[] = {
        {"+" + std::to_string(jpeg_id), "OEBPS/cover.jpg"},
        {std::to_string(webp_id), "OEBPS/cover.webp"},  // undecodable: kept
        {std::to_string(good_webp_id), "OEBPS/cover.png"},
        {std::to_string(odd_id), "OEBPS/cover.bin"},
        {std::to_string(jpeg_id) + " ", ""},
        {"", ""},
        {"abc", ""},
        {"999", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        db::set_book_setting(project.conn(), "cover_image_id", c.setting);
        auto list = names(run());
        // A cover would be the fifth entry, right after the mimetype, the two META-INF files and
        // the stylesheet. Even an empty book has seven entries, so this position exists without a
        // cover too.
        ASSERT_GE(list.size(), 5u);
        if (c.cover.empty())
            EXPECT_FALSE(list[4].starts_with("OEBPS/cover")) << list[4];
        else
            EXPECT_EQ(list[4], c.cover);
    }
}

// Control characters, U+FFFE and U+FFFF in titles and metadata would make documents no XML reader
// takes: they are left out everywhere the book repeats those texts, and a title made of nothing
// else is an empty one.
TEST_F(Export, TitlesAndMetadataHoldOnlyCharactersXmlAllows) {
    // The characters are put at the start, in the middle and at the end of the texts below, so
    // that removing them is tested in each position.
    const std::string bad = "\x01\x0B\x1F\xEF\xBF\xBE\xEF\xBF\xBF";
    request.title = "Bo" + bad + "ok";
    request.author = bad + "Ann";
    // Nothing is left of this language once the characters are gone, so the fallback to "en" must
    // come after the cleaning.
    request.language = bad;
    request.description = "About" + bad;
    request.front_pages = {page("Ti" + bad + "tle", "title" + bad)};
    // The second chapter's title is empty after cleaning. The chapter still gets its document, but
    // no line in the tables of contents.
    request.chapters = {EpubChapter{"One" + bad, "", "<p>a</p>"}, EpubChapter{bad, "", "<p>b</p>"}};
    // Tab and line feed are control characters that XML allows, so they must stay.
    request.back_pages = {page("\tEnd\n", "afterword")};
    Bytes epub = run();
    for (const auto& e : entries(epub)) {
        // Just the entries that are XML written by the export with these texts are parsed;
        // pictures and the stylesheet are passed over.
        if (!e.name.ends_with(".xhtml") && !e.name.ends_with(".opf") && !e.name.ends_with(".ncx")) continue;
        try {
            // Reads each document to its end with an XML parser, since a forbidden character may
            // come up anywhere. An error is reported with the entry's name and the loop goes on to
            // the next.
            xml::Reader reader(e.data);
            while (reader.next().kind != xml::Kind::eof) {
            }
        } catch (const xml::Error& error) {
            ADD_FAILURE() << e.name << ": " << error.what();
        }
    }
    std::string opf = entry(epub, "OEBPS/content.opf");
    EXPECT_NE(opf.find("<dc:title>Book</dc:title>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:creator id=\"epub-creator-0\">Ann</dc:creator>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:language>en</dc:language>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:description>About</dc:description>"), std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/front_00.xhtml").find("<title>Title</title>"), std::string::npos);
    EXPECT_NE(entry(epub, "OEBPS/back_00.xhtml").find("<title>\tEnd\n</title>"), std::string::npos);
    std::string nav = entry(epub, "OEBPS/nav.xhtml");
    EXPECT_NE(nav.find("<a href=\"chapter_00.xhtml\">One</a>"), std::string::npos);
    EXPECT_EQ(nav.find("chapter_01.xhtml"), std::string::npos);
    // Four documents, less the chapter whose title came out empty.
    EXPECT_EQ(count(entry(epub, "OEBPS/toc.ncx"), "<navPoint "), 3u);
}

// A title or description past its length fails the export with a text that names it, before any
// work; at the limit the export goes through.
TEST_F(Export, OverlongTitlesAndMetadataAreNamed) {
    // Exactly 10000 characters are still allowed. The request keeps this title and this chapter
    // title, so every case below starts from a book that passes.
    const std::string at_limit(10'000, 'a');
    request.title = at_limit;
    request.chapters = {EpubChapter{"One", "", "<p>a</p>"}, EpubChapter{at_limit, "", "<p>b</p>"}};
    EXPECT_NE(entry(run(), "OEBPS/content.opf").find("<dc:title>" + at_limit + "</dc:title>"), std::string::npos);

    struct Case {
        std::function<void(EpubExportRequest&)> change;
        std::string error;
    };
    // The limit counts characters, not bytes: the two-byte letter added to the second chapter
    // makes 10001 and not 10002. Chapters and pages are numbered from one in the message, and the
    // description has a limit of its own, ten times as high.
    const Case cases[] =
        {
            {[](EpubExportRequest& r) { r.title.assign(1 << 20, 't'); },
             "The book title is too long for an e-book: 1048576 characters, at most 10000."},
            {[](EpubExportRequest& r) { r.chapters[1].title += "\xC3\xA9"; },
             "The title of chapter 2 is too long for an e-book: 10001 characters, at most 10000."},
            {[](EpubExportRequest& r) {
        // The first back page is within the limit, so the message must name the second one and not
        // just the list.
        r.back_pages = {page("", "toc"), page(std::string(20'000, 'x'), "toc")};
             },
             "The title of back page 2 is too long for an e-book: 20000 characters, at most 10000."},
            {[](EpubExportRequest& r) { r.author.assign(10'001, 'a'); },
             "The author is too long for an e-book: 10001 characters, at most 10000."},
            {[](EpubExportRequest& r) { r.description.assign(100'001, 'd'); },
             "The description is too long for an e-book: 100001 characters, at most 100000."},
    };
    for (const Case& c : cases) {
        // Each case works on a fresh copy, so one overlong text is in play at a time and the
        // message can only be about that one.
        EpubExportRequest changed = request;
        c.change(changed);
        EXPECT_ERROR_TEXT(export_epub(project.conn(), changed), c.error);
    }
}

// Without pages, chapters or pictures the seven fixed entries remain, in the same order as in a
// full book, and the spine is empty. The export does not refuse such a book.
TEST_F(Export, EmptyBookHasOnlyTheFixedEntries) {
    Bytes epub = run();
    EXPECT_EQ(names(epub), (std::vector<std::string>{
                               "mimetype", "META-INF/container.xml", "META-INF/com.apple.ibooks.display-options.xml",
                               "OEBPS/stylesheet.css", "OEBPS/content.opf", "OEBPS/toc.ncx", "OEBPS/nav.xhtml"}));
    EXPECT_EQ(count(entry(epub, "OEBPS/content.opf"), "<itemref"), 0u);
}

}  // namespace
}  // namespace tlw::epub
