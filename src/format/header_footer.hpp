#pragma once
// The running header and footer bars: twelve slots (verso and recto side, header and footer band,
// left, center and right position), each naming what it shows (page number, book title, chapter
// title, author, series, series number, a custom text or nothing) and in which type. A bar is the
// code that goes inside the page's header or footer context block: verso slots on even pages,
// recto slots on odd pages, each side a three-column grid. Pure text builders; a slot record of the
// wrong shape reads as an empty slot.
#include <string>
#include <string_view>

#include "format/settings_catalogue.hpp"

namespace tlw::format {

/// One slot as read from the `slots` object; an empty font is the surrounding font.
using HfSlot = SlotSettings;

/// The slot named `name` of the `slots` object; every field falls back to its default alone.
HfSlot get_slot(const json& slots, std::string_view name);

/// Appends the slot's markup; nothing for "none" and for contents it does not know.
void emit_slot_content(std::string& out, const HfSlot& slot);

/// How a bar is drawn: the separator rule and the insets from the page's text edges.
struct HfBarStyle {
    bool separator = false;
    double separator_thickness_pt = 0.5;
    double margin_left_in = 0;
    double margin_right_in = 0;
};

/// Appends one side's row of three slots; nothing when all three are empty.
void emit_hf_row(std::string& out, const json& slots, std::string_view left, std::string_view center,
                 std::string_view right, const HfBarStyle& style, bool is_footer);

/// Appends the band's bar ("header" or "footer"): the even-page test and the two rows.
void emit_hf_bar(std::string& out, const json& slots, std::string_view band, const HfBarStyle& style);

}  // namespace tlw::format
