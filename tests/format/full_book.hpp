/*
 * Prepares the input for tests that generate a whole document: chapters decoded from binary files
 * on disk, chapters written by hand, matter pages, and settings given as JSON text. make_full_book
 * stores its two images through the book's own connection first, since their ids become part of
 * the page JSON, and then overwrites the book's texts, profile settings, front and back pages and
 * chapters. fixture_chapters can also serve alone; it reads files under the source directory, and
 * one that cannot be opened raises an exception, so no chapter is quietly left out.
 */
#pragma once
// The fixture chapters of the whole-document tests (real editor documents and the texts that must
// print as written) and a book with every option on: matter pages of each kind front and back,
// headers and footers with rules and insets, bleed, drop caps with joined paragraphs and
// small-caps lead-ins. Shared by the golden files and the compile check through the engine.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/images.hpp"
#include "generator_support.hpp"
#include "images/images.hpp"
#include "ydoc/blocks.hpp"

namespace tlw::format::testing {

// The environment variable wins over the path fixed at build time through TLW_DEFAULT_SOURCE_DIR.
// Set but empty it still wins, and the fixtures are then looked up relative to the working
// directory.
inline std::filesystem::path source_dir() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    return source ? std::filesystem::path(source) : std::filesystem::path(TLW_DEFAULT_SOURCE_DIR);
}

inline std::string read_file(const std::filesystem::path& path) {
    // Binary mode and the stream buffer iterators keep the bytes as stored: no line-end
    // translation and no skipping of whitespace, which would corrupt an encoded document.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing file " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<ydoc::ChapterBlock> fixture_blocks(const std::string& name) {
    const std::string bytes = read_file(source_dir() / "tests/fixtures/ydoc/out" / (name + ".bin"));
    // The span only views the local string, which stays alive until the call has returned.
    return ydoc::extract_chapter_blocks_from_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A paragraph of an italic word followed by plain spans.
inline ydoc::ChapterBlock italic_then(std::string word, std::string a, std::string b) {
    // Italic and plain spans alternate, four in all. With "(aside) and" and ".Next" the plain text
    // starts with a bracket or a dot straight after an italic span, which Typst could read as
    // going on with a call, as in #f[x](y) or #f[x].y.
    ydoc::ChapterBlock block = para(std::move(word));
    block.spans[0].italic = true;
    block.spans.push_back(text_span(std::move(a)));
    ydoc::FmtSpan em = text_span("em");
    em.italic = true;
    block.spans.push_back(em);
    block.spans.push_back(text_span(std::move(b)));
    return block;
}

// The fixture chapters of both books: real editor documents (every mark, hard breaks, a centred
// heading, a horizontal rule, every node kind) and the texts that must print as written.
inline std::vector<ChapterInput> fixture_chapters() {
    std::vector<ChapterInput> out;
    // Raised before use: the six documents get 101 to 106, the escapes chapter 107, and
    // make_full_book adds its own as 108. One more name here would push the escapes chapter onto
    // 108.
    std::int64_t id = 100;
    for (const char* name : {"three_paragraphs", "every_flag", "hard_break", "centred_heading",
                             "empty_paragraph_and_rule", "schema_everything"}) {
        out.push_back(chapter(++id, name, fixture_blocks(name)));
    }
    // Title and texts hold characters that mean something in Typst markup: = for a heading, 1. -
    // and + for lists, // for a comment. One text puts the + after a line break, so a list sign
    // can also turn up in the middle of a paragraph.
    out.push_back(chapter(++id, "= Escapes #1",
                          {para("= Title"), para("1. Item"), para("and//or"), para("- not a list"), para("x\n+ y"),
                           para("#let x = $y$ <z> @w [a] *b* _c_ `d` ~e \\f"), scene_break(), para("After the break."),
                           italic_then("word", "(aside) and", ".Next")}));
    // Index 1 is every_flag, so the order of the names above matters.
    out[1].subtitle = "Marks of every kind";
    return out;
}

// A one-pixel PNG, so that the compile checks of a later pipeline can read it.
inline const std::vector<std::uint8_t> kPixel = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

inline std::int64_t add_image(db::Connection& conn, const std::vector<std::uint8_t>& data) {
    return db::insert_image(conn, data, "image/png", images::sha256_hex(data), data, "image/png");
}

inline MatterPageInput matter_page(std::int64_t id, std::string role, std::string content,
                                   std::string vertical_align = "top") {
    MatterPageInput p = page(id);
    p.page_role = std::move(role);
    p.content = std::move(content);
    p.vertical_align = std::move(vertical_align);
    return p;
}

/// Every option of the running heads, the matter pages and the opening paragraphs.
inline void make_full_book(Book& book) {
    auto& conn = book.project.conn();
    const std::string map_image = std::to_string(add_image(conn, kPixel));
    std::vector<std::uint8_t> other = kPixel;
    other.push_back(0);  // trailing byte: other content, another file
    const std::string title_image = std::to_string(add_image(conn, other));

    book.texts = {"The Harbour Wall", "Mara Quill", "Tides", "2"};
    // The settings go in as JSON text, so a mistyped key still compiles. The Openings chapter at
    // the end goes with these: it starts with a curly quote for drop_cap_quote_mode and has short
    // paragraphs for drop_cap_continue.
    book.profile.paragraph_json = R"({"drop_cap_enabled": true, "drop_cap_lines": 3, "drop_cap_font": "EB Garamond",
        "drop_cap_color": "#8b0000", "drop_cap_quote_mode": "both_together", "drop_cap_continue": true,
        "drop_cap_ignore_indent": true, "small_caps_enabled": true, "small_caps_words": 4, "apply_when": "both"})";
    book.profile.breaks_json = R"({"style": "rule"})";
    book.profile.print_layout_json = R"({"bleed_enabled": true, "bleed_in": 0.125})";
    // The page number sits at the outer edge of the header, left on verso and right on recto. The
    // custom text has # and brackets in it, which markup would take as code unless they are
    // escaped.
    book.profile.header_footer_json = R"({"suppress_on_chapter_start": true, "suppress_header_on_pages": true,
        "suppress_footer_on_pages": true, "header_separator": true, "footer_separator": true,
        "separator_thickness_pt": 0.75, "margin_left_in": 0.25, "margin_right_in": 0.25,
        "slots": {
          "verso_header_left": {"content": "page_number", "size_pt": 9},
          "verso_header_center": {"content": "book_title", "style": "smallcaps", "font": "Liberation Serif"},
          "recto_header_center": {"content": "chapter_title", "style": "italic", "size_pt": 9.5},
          "recto_header_right": {"content": "page_number"},
          "verso_footer_left": {"content": "series_name", "style": "uppercase", "size_pt": 7},
          "verso_footer_right": {"content": "book_number", "size_pt": 7},
          "recto_footer_left": {"content": "author_name", "size_pt": 7},
          "recto_footer_right": {"content": "custom", "custom": "Proof #3 [not for sale]", "size_pt": 7}}})";

    // The json delimiter is needed because the text itself holds a bracket followed by a quote,
    // after "first edition", which would end a plain raw string. The image id is joined in as a
    // bare number.
    const std::string title_page = R"json({"type": "doc", "content": [
        {"type": "heading", "attrs": {"level": 3, "textAlign": "center"},
         "content": [{"type": "text", "text": "The Harbour Wall"}]},
        {"type": "paragraph", "attrs": {"textAlign": "center"}, "content": [
          {"type": "text", "text": "a novel by "},
          {"type": "text", "text": "Mara Quill", "marks": [{"type": "bold"}, {"type": "textStyle",
            "attrs": {"fontSize": "14pt", "fontFamily": "'Liberation Serif', serif"}}]}]},
        {"type": "image", "attrs": {"imageId": )json" +
                                   title_image + R"json(, "width": "240px", "alt": "Harbour"}},
        {"type": "paragraph"},
        {"type": "bulletList", "content": [{"type": "listItem", "content": [
          {"type": "paragraph", "attrs": {"textAlign": "justify"}, "content": [
            {"type": "text", "text": "Tides, book two", "marks": [{"type": "italic"}]},
            {"type": "hardBreak"},
            {"type": "text", "text": "(first edition)"}]}]}]},
        {"type": "horizontalRule"},
        {"type": "someFutureNode", "content": [{"type": "paragraph", "content": [{"type": "text", "text": "kept",
          "marks": [{"type": "someFutureMark"}, {"type": "underline"}]}]}]}]})json";
    book.front = {
        matter_page(1, "title", title_page, "center"),
        matter_page(2, "copyright", "Copyright 2026 Mara Quill.\n\nAll rights reserved. #1 *in* print.", "bottom"),
        matter_page(3, "toc",
                    R"({"toc_title": "Contents", "leader_style": "dashes", "vertical_align": "center",
                        "item_spacing_em": 0.75, "title_font": "Liberation Serif"})"),
        matter_page(4, "map", R"({"image_id": )" + map_image + R"(, "sizing": "fit-height"})"),
    };
    // The same stored image as on the front map, now spread with an overlap at the gutter in place
    // of fit-height.
    book.back = {
        matter_page(5, "map", R"({"image_id": )" + map_image + R"(, "spread": true, "gutter_overlap_in": 0.25})"),
        matter_page(6, "free-form",
                    R"({"type": "doc", "content": [{"type": "heading", "attrs": {"level": 2},
                        "content": [{"type": "text", "text": "About the author"}]},
                        {"type": "paragraph", "content": [{"type": "text", "text": "Mara Quill lives by the sea."}]}]})"),
    };
    // This assignment replaces the whole list, so the Openings chapter must be added after it.
    book.chapters = fixture_chapters();
    // Openings of every kind: dialogue, a lead-in across italics, paragraphs joined into the cap.
    book.chapters.push_back(chapter(
        108, "Openings",
        {para("\u201CRun!\u201D she said, and the harbour lights went out one by one along the wall."),
         para("Nobody moved."), para("  "), para("The wind came in off the water and the boats knocked together."),
         para("It was a long while before anyone spoke, and when they did it was only to ask for the lantern."),
         para("This one stands on its own."), scene_break(),
         [] {
        // small_caps_words is 4, so a lead-in here is "After the storm they": two words from the
        // italic span and two from the plain one.
        ydoc::ChapterBlock b = para("After the");
        b.spans[0].italic = true;
        b.spans.push_back(text_span(" storm they walked home."));
        return b;
         }(),
         para("The end.")}));
}

}  // namespace tlw::format::testing
