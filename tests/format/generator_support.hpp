#pragma once
// Small builders for the generator's tests: the profile a new book gets, paragraphs and scene
// breaks, chapters, and one call of the generator on a source whose images are read from a project
// file of its own.
#include <string>
#include <vector>

#include "format/generator.hpp"
#include "format/pipeline.hpp"
#include "support/project_file.hpp"

namespace tlw::format::testing {

/// The schema defaults of a print profile: 6 × 9 in, Liberation Serif 11 pt, every category "{}".
inline db::FormatProfile default_profile() {
    db::FormatProfile p;
    p.id = 1;
    p.name = "6\u00D79 Paperback";
    p.target_type = "print";
    p.trim_width_in = 6;
    p.trim_height_in = 9;
    p.margin_top_in = 0.875;
    p.margin_bottom_in = 0.875;
    p.margin_outside_in = 0.625;
    p.margin_inside_in = 0.875;
    p.font_body = "Liberation Serif";
    p.font_size_pt = 11;
    p.line_spacing = 1.4;
    for (auto* c : {&p.chapter_headings_json, &p.paragraph_json, &p.headings_json, &p.breaks_json, &p.print_layout_json,
                    &p.typography_json, &p.header_footer_json, &p.trim_json}) {
        *c = "{}";
    }
    return p;
}

// A span of plain text. A designated initialiser would leave the span's optional members without an
// initialiser, which the compiler reports.
inline ydoc::FmtSpan text_span(std::string text) {
    ydoc::FmtSpan span;
    span.text = std::move(text);
    return span;
}

inline ydoc::ChapterBlock para(std::string text, ydoc::Align align = 0) {
    ydoc::ChapterBlock b;
    b.spans.push_back(text_span(std::move(text)));
    b.align = align;
    return b;
}

inline ydoc::ChapterBlock scene_break() {
    ydoc::ChapterBlock b;
    b.kind = ydoc::ChapterBlock::Kind::Separator;
    return b;
}

inline ChapterInput chapter(std::int64_t id, std::string title, std::vector<ydoc::ChapterBlock> blocks = {}) {
    ChapterInput c;
    c.id = id;
    c.title = std::move(title);
    c.blocks = std::move(blocks);
    return c;
}

inline MatterPageInput page(std::int64_t id) {
    MatterPageInput p;
    p.id = id;
    p.page_role = "custom";
    return p;
}

/// The generator over a project file of its own, which holds the book's images.
struct Book {
    tlw::testing::ProjectFile project;
    db::FormatProfile profile = default_profile();
    std::vector<MatterPageInput> front;
    std::vector<ChapterInput> chapters;
    std::vector<MatterPageInput> back;
    BookTexts texts{"Novel", "", "", ""};
    TrackingMap tracking;
    LineCountStarts count_lines_from;
    bool preview = false;

    /// The source as the pipeline gathers it: the profile's settings, and the images it refers to.
    BookSource source() {
        BookSource s;
        s.trim_width_in = profile.trim_width_in;
        s.trim_height_in = profile.trim_height_in;
        s.settings = read_profile_settings(profile);
        hold_page_geometry(s);
        s.front_pages = front;
        s.back_pages = back;
        s.chapters = chapters;
        s.texts = texts;
        s.images = read_image_table(project.conn(), referenced_image_ids(s), preview);
        return s;
    }

    GeneratedMarkup build() { return build_typst_markup(source(), tracking, count_lines_from); }
};

}  // namespace tlw::format::testing
