// Whole documents of two small books compared with committed files, so that any change of the
// generated markup shows as a diff. TLW_UPDATE_GOLDEN=1 rewrites the files instead (review the
// diff before committing).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "db/images.hpp"
#include "full_book.hpp"
#include "generator_support.hpp"
#include "images/images.hpp"
#include "ydoc/blocks.hpp"

namespace tlw::format {
namespace {

using namespace testing;

// Compares the whole markup byte for byte with the committed file. The variable counts as set
// whatever its value, even an empty one, because only the pointer from getenv is tested. In that
// mode the function writes and returns before the comparison, so such a run proves nothing about
// the markup, while the other checks in the calling test still apply.
void expect_golden(const std::string& markup, const std::string& name) {
    const auto path = source_dir() / "tests/fixtures/format" / name;
    if (std::getenv("TLW_UPDATE_GOLDEN")) {
        // Binary mode keeps each newline as one byte. Text mode on Windows would write two, and
        // the committed files would then differ between platforms.
        std::ofstream(path, std::ios::binary) << markup;
        return;
    }
    // EXPECT rather than ASSERT lets the caller go on to its checks of images and labels after a
    // mismatch.
    EXPECT_EQ(markup, read_file(path)) << "differs from " << path << " (TLW_UPDATE_GOLDEN=1 rewrites it)";
}

// Sets only the texts and the chapters, so the golden file records what the profile gives when no
// option is touched. No image is stored or referenced here, hence the empty image list.
TEST(GoldenDocument, EveryDefault) {
    Book book;
    book.texts = {"The Harbour Wall", "Mara Quill", "Tides", "1"};
    book.chapters = fixture_chapters();
    GeneratedMarkup out = book.build();
    expect_golden(out.markup, "book_defaults.typ");
    EXPECT_TRUE(out.images.empty());
}

TEST(GoldenDocument, EveryOption) {
    Book book;
    auto& conn = book.project.conn();
    // The same bytes serve as full image and as preview, so the golden output does not depend on
    // which of the two a build reads.
    const std::int64_t chapter_image =
        db::insert_image(conn, kPixel, "image/png", images::sha256_hex(kPixel), kPixel, "image/png");
    // Files are registered per content, as the ingest tests show. Two rows with equal bytes would
    // collapse into one file and the count of two below would fail.
    std::vector<std::uint8_t> other = kPixel;
    other.push_back(0);  // trailing byte: other content, another file
    const std::int64_t break_image =
        db::insert_image(conn, other, "image/png", images::sha256_hex(other), other, "image/png");

    book.texts = {"The Harbour Wall", "Mara Quill", "Tides", "1"};
    book.profile.trim_width_in = 5.5;
    book.profile.trim_height_in = 8.5;
    book.profile.chapter_headings_json = R"({"start_on": "recto", "sink_em": 4, "rule_above": true,
        "rule_below": true, "rule_thickness_pt": 0.75, "number_enabled": true, "number_format": "chapter_word",
        "number_font": "Cinzel", "number_size_pt": 12, "number_style": "smallcaps", "number_tracking_em": 0.1,
        "number_align": "center", "title_font": "EB Garamond", "title_size_pt": 22, "title_style": "italic",
        "title_align": "center", "subtitle_size_pt": 13, "subtitle_style": "uppercase", "subtitle_align": "center",
        "space_number_title_em": 1, "space_title_subtitle_em": 0.5, "space_after_heading_em": 2.5,
        "image_enabled": true, "image_individual": true, "image_position": "cover_heading", "image_width_pct": 120,
        "image_align": "center", "image_light_text": true})";
    book.profile.paragraph_json = R"({"paragraph_style": "both", "indent_em": 1.2, "spacing_em": 0.3,
        "hyphen_aggressiveness": "low", "max_consecutive_hyphens": 2, "last_line_min_chars": 8,
        "apply_when": "both"})";
    // Level 3 is switched off between two styled levels, so the golden file also shows how a
    // disabled level is treated beside enabled ones.
    book.profile.headings_json = R"({"h2_font": "Cinzel", "h2_size_pt": 15, "h2_align": "center",
        "h2_style": "smallcaps", "h2_tracking_em": 0.05, "h2_space_above_em": 2, "h2_space_below_em": 1,
        "h2_rule_above": true, "h2_rule_below": true, "h3_enabled": false, "h4_style": "italic", "h4_align": "right"})";
    // The raw string is closed and reopened around the row id, which is known only after the
    // insert. The second part therefore has to begin with the comma that continues the JSON
    // object.
    book.profile.breaks_json = R"({"style": "image", "image_id": )" + std::to_string(break_image) +
                               R"(, "image_width_pct": 20, "space_above_em": 1.5, "space_below_em": 0.5,
        "keep_with_content": false})";
    book.profile.print_layout_json = R"({"margin_top_in": 0.75, "margin_bottom_in": 0.7, "margin_outside_in": 0.5,
        "margin_inside_in": 0.8, "justify": false, "hyphens": false, "bleed_enabled": true, "bleed_in": 0.125})";
    book.profile.typography_json = R"({"font": "EB Garamond", "size_pt": 10.5, "line_spacing": 1.35})";
    book.profile.header_footer_json = R"({"suppress_on_chapter_start": true, "suppress_header_on_pages": true,
        "suppress_footer_on_pages": true, "extend_no_header": true, "extend_no_footer": true,
        "slots": {"verso_header_left": {"content": "book_title"}, "recto_footer_center": {"content": "page_number"}}})";
    book.front = {page(1), page(2)};
    book.back = {page(3)};
    book.chapters = fixture_chapters();
    // Runs after the chapters are assigned, since that assignment would discard the ids. Every
    // chapter gets the picture, then the one at index 2 loses it, so the golden file holds
    // headings both with and without an image. Indexes 2 and 3 need at least four fixture
    // chapters.
    for (auto& c : book.chapters) c.chapter_image_id = chapter_image;
    book.chapters[2].chapter_image_id.reset();
    // Both flags sit on the same chapter, so the golden file fixes the result of their
    // combination.
    book.chapters[3].exclude_from_numbering = true;
    book.chapters[3].use_title_as_number = true;
    book.tracking = {{1, -0.005}, {4, 0.01}};
    GeneratedMarkup out = book.build();
    expect_golden(out.markup, "book_every_option.typ");
    // One file for the chapter picture, however many chapters share it, and one for the scene
    // break.
    EXPECT_EQ(out.images.size(), 2u);
    EXPECT_EQ(out.labels.front(), "tlw-fp-1");
    EXPECT_EQ(out.labels.back(), "tlw-fp-3");
}

TEST(GoldenDocument, FullBook) {
    Book book;
    make_full_book(book);
    GeneratedMarkup out = book.build();
    expect_golden(out.markup, "book_full.typ");
    EXPECT_EQ(out.images.size(), 2u);
    // Comparing the whole vector catches a missing, extra or misplaced label. The order is that of
    // the book: four front pages, eight chapters, then two back pages whose numbers continue at 5.
    EXPECT_EQ(out.labels, (std::vector<std::string>{"tlw-fp-1", "tlw-fp-2", "tlw-fp-3", "tlw-fp-4", "tlw-ch-101",
                                                    "tlw-ch-102", "tlw-ch-103", "tlw-ch-104", "tlw-ch-105",
                                                    "tlw-ch-106", "tlw-ch-107", "tlw-ch-108", "tlw-fp-5", "tlw-fp-6"}));
}

}  // namespace
}  // namespace tlw::format
