// The EPUB check's pieces beside the command cases (tests/commands/ebook/epub_validate.cases): the
// well-formedness text, and entries past the ZIP layer's caps passed over as unreadable.
#include "epub_validate/epub_validate.hpp"

#include <gtest/gtest.h>

namespace tlw::epub_validate {
namespace {

TEST(EpubValidate, WellFormednessAnswersTheLineAndTheReadersDescription) {
    EXPECT_EQ(parse_xml_well_formed("<a>\n<b/>\n</a>"), std::nullopt);
    EXPECT_EQ(parse_xml_well_formed("<a>\n<b>\n</a>"), "line 3: end tag </a> does not match <b>");
    EXPECT_EQ(parse_xml_well_formed(""), "line 1: no root element");
}

std::string codes(const std::vector<EpubIssue>& issues) {
    std::string out;
    for (const auto& i : issues) out += i.code + " " + i.file + ";";
    return out;
}

TEST(EpubValidate, EntriesPastTheCapsAreUnreadable) {
    // Broken XHTML and a package document that each expand from kilobytes to 32 MiB: neither is
    // inflated, the chapter is passed over and the package document counts as missing.
    std::string bomb = "<p>" + std::string(32u << 20, ' ');
    zip::Writer writer;
    writer.add("mimetype", "application/epub+zip", zip::Method::stored);
    writer.add("OEBPS/ch1.xhtml", bomb, zip::Method::deflated);
    writer.add("OEBPS/content.opf", bomb, zip::Method::deflated);
    zip::Bytes archive = writer.finish();
    ASSERT_LT(archive.size(), 200u << 10);
    EXPECT_EQ(codes(validate(archive)), "opf-missing OEBPS/content.opf;");

    zip::Reader reader = zip::Reader::open_memory(archive);
    EXPECT_EQ(read_entry(reader, "OEBPS/ch1.xhtml"), std::nullopt);
    EXPECT_EQ(read_entry(reader, "mimetype"), zip::Bytes(std::string_view("application/epub+zip").begin(),
                                                         std::string_view("application/epub+zip").end()));
    EXPECT_EQ(read_entry(reader, "absent"), std::nullopt);
}

}  // namespace
}  // namespace tlw::epub_validate
