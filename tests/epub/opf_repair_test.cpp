// The archive rewrite on archives made here the way the package template of other writers leaves
// them: the language element carrying the creator's identifier, pictures as empty entries.
#include <gtest/gtest.h>

#include "epub/epub.hpp"
#include "epub/support.hpp"
#include "support/expect_error.hpp"

namespace tlw::epub {
namespace {

using namespace testing;

// Both elements carry the same id, and the refines attribute points to it. The copy on the creator
// has to survive, or the role would refer to nothing.
const std::string kDuplicateOpf =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package>\n<metadata>\n"
    "<dc:language id=\"epub-creator-0\">en</dc:language>\n"
    "<dc:creator id=\"epub-creator-0\">Ann</dc:creator>\n"
    "<meta refines=\"#epub-creator-0\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n"
    "</metadata>\n</package>\n";

// The tests pick entries by position, so this order matters: 0 is the mimetype, 2 the cover, 3 the
// inner picture, 4 the chapter and 5 the package document. Both pictures are empty and take their
// content from the stored files.
Bytes archive(const std::string& opf, zip::Method opf_method = zip::Method::deflated) {
    zip::Writer w;
    w.add("mimetype", std::string_view("application/epub+zip"), zip::Method::stored);
    w.add("META-INF/container.xml", std::string_view("<container/>"), zip::Method::deflated);
    w.add("OEBPS/cover.jpg", std::string_view(""), zip::Method::deflated);
    w.add("OEBPS/images/img-7.png", std::string_view(""), zip::Method::stored);
    w.add("OEBPS/chapter_00.xhtml", std::string_view("<html>chapter</html>"), zip::Method::deflated);
    w.add("OEBPS/content.opf", opf, opf_method);
    return w.finish();
}

TEST(FixOpfIds, RemovesTheLanguageCopyOfTheCreatorIdAndStoresThePictures) {
    Bytes cover = png(30, 20, 3), image = png(10, 10, 4);
    // The third file has no entry in the archive. The equal entry counts below show that it is
    // ignored and not appended.
    StoredFiles stored = {{"OEBPS/cover.jpg", {cover, "image/jpeg"}},
                          {"OEBPS/images/img-7.png", {image, "image/png"}},
                          {"OEBPS/never-there.png", {image, "image/png"}}};
    Bytes input = archive(kDuplicateOpf);
    Bytes output = fix_opf_ids(input, stored);

    auto before = entries(input), after = entries(output);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[0].method, zip::Method::stored);
    // The cover went in deflated and comes out stored, so a filled picture does not keep its old
    // method, while the chapter does.
    EXPECT_EQ(after[2].method, zip::Method::stored);
    EXPECT_EQ(after[2].data, std::string(cover.begin(), cover.end()));
    EXPECT_EQ(after[3].data, std::string(image.begin(), image.end()));
    EXPECT_EQ(after[4].data, before[4].data);
    EXPECT_EQ(after[4].method, zip::Method::deflated);

    const std::string& opf = after[5].data;
    EXPECT_EQ(after[5].method, zip::Method::deflated);
    EXPECT_NE(opf.find("<dc:language>en</dc:language>"), std::string::npos);
    EXPECT_NE(opf.find("<dc:creator id=\"epub-creator-0\">Ann</dc:creator>"), std::string::npos);
    EXPECT_EQ(count(opf, "id=\"epub-creator-0\""), 1u);
    // Exactly 20 bytes are gone: the space before the attribute and the 19 characters of
    // id="epub-creator-0".
    EXPECT_EQ(opf.size(), kDuplicateOpf.size() - 20);
}

TEST(FixOpfIds, OtherPackageDocumentsKeepTheirTextAndMethod) {
    // The same id on a language element, but after another attribute. This shape is not rewritten,
    // so the text has to come back byte for byte.
    const std::string plain = "<package><dc:language xml:lang=\"en\" id=\"epub-creator-0\">en</dc:language></package>";
    auto out = entries(fix_opf_ids(archive(plain, zip::Method::stored), {}));
    EXPECT_EQ(out[5].data, plain);
    EXPECT_EQ(out[5].method, zip::Method::stored);

    // Invalid UTF-8 comes back with U+FFFD in its place.
    out = entries(fix_opf_ids(archive("<p>\xff"
                                      "a\xc3</p>"),
                              {}));
    // Each bad byte gives one replacement character: 0xff can never occur in UTF-8, and 0xc3 lacks
    // its second byte. The literals are split before "a" because it would otherwise be read as
    // part of the hex escape.
    EXPECT_EQ(out[5].data,
              "<p>\xEF\xBF\xBD"
              "a\xEF\xBF\xBD</p>");
}

TEST(FixOpfIds, CorruptArchiveFailsToOpen) {
    // Starting with the ZIP signature is not enough: this input fails with the same text as an
    // empty one.
    Bytes junk = {'P', 'K', 3, 4, 0, 0, 0};
    EXPECT_ERROR_TEXT(fix_opf_ids(junk, {}), "zip read: Not a zip archive");
    EXPECT_ERROR_TEXT(fix_opf_ids({}, {}), "zip read: Not a zip archive");
}

}  // namespace
}  // namespace tlw::epub
