#pragma once
// The pieces of a chapter opener: one heading element (number, title or subtitle) styled by the
// `chapter_headings_json` keys under its prefix, small capitals emulated with scaled capitals, and
// roman numerals. Pure text builders.
#include <cstdint>
#include <string>
#include <string_view>

#include "format/settings_catalogue.hpp"

namespace tlw::format {

/// The scale of the capitals that stand for lower-case letters.
inline constexpr std::string_view kSmallCapsScale = "0.74";

/// Appends the element as an aligned code block; `content` is markup already escaped by the caller.
void emit_heading_element(std::string& out, const HeadingElementSettings& element, std::string_view content);
/// The same for the element under `prefix` ("number", "title" or "subtitle") of a
/// `chapter_headings_json` object.
void emit_heading_element(std::string& out, const SettingsMap& settings, std::string_view prefix,
                          std::string_view content);

/// The text in emulated small capitals: lower-case runs upper-cased and set at 0.74 em.
std::string emulate_small_caps(std::string_view text);

/// Appends one run of `emulate_small_caps`, escaped; a run that stood for lower-case letters (and
/// is already in capitals) is set in the smaller size.
void flush_small_caps_run(std::string& out, std::string_view run, bool lowered);

/// Capital roman numerals; 0 gives the empty text, there is no upper bound.
std::string to_roman(std::uint64_t n);

}  // namespace tlw::format
