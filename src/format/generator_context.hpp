#pragma once
// What the parts of the document generator share during one call: the settings, the values
// derived from them once, the result being built and the running counters. Internal to the
// generator's files.
#include <cstdint>
#include <string>

#include "format/generator.hpp"
#include "format/settings_catalogue.hpp"

namespace tlw::format::detail {

/// Values derived once per call (lengths in points unless named otherwise).
struct Derived {
    std::string body_font;
    double size = 0;
    double line_spacing = 0;
    double pitch = 0;
    double top_edge = 0;
    double bottom_edge = 0;
    double leading = 0;
    double indent_em = 0;
    double gap_em = 0;
    double paragraph_spacing = 0;
    double bleed_in = 0;
    double page_width_in = 0;
    double page_height_in = 0;
    double text_width_in = 0;
    bool justify = true;
    bool hyphens = true;
};

/// Which running heads and page numbers the slots ask for.
struct HeaderFooterFlags {
    bool has_header = false;
    bool has_footer = false;
    bool has_page_number = false;
};

struct Context {
    const BookSource& source;
    const ProfileSettings& settings;  // the source's
    const TrackingMap& tracking;
    const LineCountStarts& count_lines_from;

    Derived d{};
    HeaderFooterFlags hf{};

    GeneratedMarkup result{};  // labels, images and the paragraph count; the markup is joined last
    std::string body{};        // the fourth text of the document
    std::int64_t chapter_number = 0;
};

/// Derives the shared values from the trim size and the settings.
Derived derive_values(const BookSource& source);

/// "#[#metadata(none) <{label}>]\n", recorded in the labels.
void write_section_label(Context& ctx, const std::string& label);

/// The snap definitions, the first text of the document.
std::string snap_definitions(const Derived& d);
/// The heading rules, the third text of the document.
std::string heading_rules(const Derived& d, const HeadingsSettings& headings);
/// One chapter (opener and body), the `index`-th of the book from 0.
void write_chapter(Context& ctx, const ChapterInput& chapter, std::size_t index);
/// The opening paragraph `blocks[index]` with its drop cap or small-caps lead-in, and the
/// paragraphs it absorbs; answers the index of the next block to write.
std::size_t write_opening_paragraph(Context& ctx, const std::vector<ydoc::ChapterBlock>& blocks, std::size_t index);
/// The number words of chapter numbers ("Twenty-One"); digits from 60 and for 0.
std::string number_word(std::int64_t n);

}  // namespace tlw::format::detail
