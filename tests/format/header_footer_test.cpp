// The header and footer bars: what each slot shows and in which type, the rows of a side with their
// rules and insets, and slot records of the wrong shape.
#include <gtest/gtest.h>

#include "format/header_footer.hpp"

namespace tlw::format {
namespace {

// Pastes the record as raw JSON under the key "s", so it takes the same way through get_slot as a
// slot of a real profile. Since it is not quoted here, a case can also pass a bare string or a
// number instead of an object. The text must be valid JSON, or parse throws before anything is
// emitted.
std::string slot_markup(const std::string& record) {
    const json slots = json::parse(R"({"s": )" + record + "}");
    std::string out;
    emit_slot_content(out, get_slot(slots, "s"));
    return out;
}

// Small caps and uppercase wrap the text call in another function, while italic becomes an
// argument of it. Bold is not among the supported slot styles and leaves the text plain. Unknown
// content yields no markup at all, but a custom slot without its text still yields an empty text
// call.
TEST(HeaderFooterSlots, ContentsAndStyles) {
    struct Case {
        std::string record;
        std::string markup;
    };
    const std::vector<Case> cases = {
        {R"({"content": "page_number"})", "#text(size: 9pt)[#counter(page).display()]"},
        {R"({"content": "book_title", "font": "Serif", "size_pt": 10.5, "style": "smallcaps"})",
         "#smallcaps[#text(size: 10.5pt, font: \"Serif\")[#tlw-book-title]]"},
        {R"({"content": "chapter_title"})",
         "#text(size: 9pt)[#{ let hdgs = query(heading.where(level: 1).before(here())); if hdgs.len() > 0 { "
         "hdgs.last().body } }]"},
        {R"({"content": "author_name", "style": "italic", "font": "Sans"})",
         "#text(size: 9pt, font: \"Sans\", style: \"italic\")[#tlw-author-name]"},
        {R"({"content": "series_name", "style": "uppercase"})", "#upper[#text(size: 9pt)[#tlw-series-name]]"},
        {R"({"content": "book_number", "style": "bold"})", "#text(size: 9pt)[#tlw-series-number]"},
        {R"({"content": "custom", "custom": "Vol. #2 [draft]"})", "#text(size: 9pt)[Vol. \\#2 \\[draft\\]]"},
        {R"({"content": "custom"})", "#text(size: 9pt)[]"},
        // A font name cannot end its string literal.
        {R"({"content": "book_title", "font": "A\"), x: (\""})",
         "#text(size: 9pt, font: \"A\\\"), x: (\\\"\")[#tlw-book-title]"},
        // Kinds that do not fit take their defaults one by one.
        {R"({"content": "page_number", "size_pt": "12", "font": 3, "style": null})",
         "#text(size: 9pt)[#counter(page).display()]"},
        {R"({"content": "none"})", ""},
        {R"({"content": "weather"})", ""},
        {R"({"content": 7})", ""},
        {R"("page_number")", ""},
    };
    // The record is the failure message, which tells the cases apart in one loop.
    for (const auto& c : cases) EXPECT_EQ(slot_markup(c.record), c.markup) << c.record;
}

// The verso branch is printed even with nothing in it, because the choice between sides is made by
// page parity when the document is laid out. Empty slots keep their cell as [], otherwise the page
// number would slide from the centre column to the left one.
TEST(HeaderFooterSlots, FooterWithOnlyTheRectoPageNumber) {
    const json slots = json::parse(R"({"recto_footer_center": {"content": "page_number"}})");
    std::string out;
    emit_hf_bar(out, slots, "footer", HfBarStyle{});
    EXPECT_EQ(out,
              "    let is-even = calc.even(here().page())\n"
              "    if is-even {\n"
              "    } else {\n"
              "      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n"
              "        [],\n"
              "        [#text(size: 9pt)[#counter(page).display()]],\n"
              "        [],\n"
              "      )\n"
              "    }\n");
}

// In a header the rule follows the grid, in a footer it precedes it, so that it lies on the side
// of the body text in both.
TEST(HeaderFooterSlots, RulesAndInsets) {
    const json slots = json::parse(
        R"({"verso_header_left": {"content": "book_title"}, "verso_footer_right": {"content": "page_number"}})");
    // Expected row for the three header keys passed below. The page number in verso_footer_right
    // never appears in it, since a row shows only the slots whose keys it is given.
    const std::string grid =
        "      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n"
        "        [#text(size: 9pt)[#tlw-book-title]],\n"
        "        [],\n"
        "        [],\n"
        "      )\n";
    struct Case {
        HfBarStyle style;
        bool footer;
        std::string row;
    };
    // One inset above zero is enough to add the pad call, and then both values are written as they
    // are: -1 with 0.5 gives left -1in and right 0.5in. With -1 alone neither side is above zero
    // and the bare grid remains.
    const std::vector<Case> cases = {
        {{.separator = true}, false, grid + "      v(4pt)\n      line(length: 100%, stroke: 0.5pt)\n"},
        {{.separator = true, .separator_thickness_pt = 1.25},
         true,
         "      line(length: 100%, stroke: 1.25pt)\n      v(4pt)\n" + grid},
        {{.margin_left_in = 0.25}, false, "      pad(left: 0.25in, right: 0in,\n      " + grid + "      )\n"},
        {{.margin_left_in = -1, .margin_right_in = 0.5},
         false,
         "      pad(left: -1in, right: 0.5in,\n      " + grid + "      )\n"},
        {{.margin_left_in = -1}, false, grid},
    };
    for (const auto& c : cases) {
        std::string out;
        // The footer flag only moves the rule. The second case passes true together with header
        // keys and still expects the book title.
        emit_hf_row(out, slots, "verso_header_left", "verso_header_center", "verso_header_right", c.style, c.footer);
        EXPECT_EQ(out, c.row) << c.row;
    }
    // A side without filled slots gets no row, and so no rule either.
    std::string out;
    emit_hf_row(out, slots, "recto_header_left", "recto_header_center", "recto_header_right", {.separator = true},
                false);
    // The string is still empty here, so the next call can reuse it and the comparison sees that
    // call's output alone.
    EXPECT_EQ(out, "");
    // Without an object of slots every slot is empty.
    emit_hf_bar(out, json("slots"), "header", {.separator = true});
    EXPECT_EQ(out, "    let is-even = calc.even(here().page())\n    if is-even {\n    } else {\n    }\n");
}

}  // namespace
}  // namespace tlw::format
