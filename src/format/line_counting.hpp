#pragma once
// Which body lines a typesetting counts for the chapter-ending report. A counted line costs the
// engine more than the rest of its layout (each one is numbered, and the numbers need a layout of
// their own), while the report needs to know of each chapter only whether its last page holds more
// lines than the widow limit, and how many when it does not. So each chapter is counted from the
// paragraph that begins a few lines' worth of text more than that limit before its end; after the
// compile, a chapter whose counted lines neither take in the whole of its last page nor fill it
// past the limit is counted from the start of its body instead.
#include <cstddef>
#include <cstdint>
#include <set>

#include "format/generator.hpp"
#include "format/state.hpp"

namespace tlw::format {

/// Where counting starts in each chapter of `markup`: the last numbered paragraph with at least
/// `lines` lines' worth of text (`markup.line_chars` characters each) from its start to the
/// chapter's end; the chapter's first paragraph number (its body counted whole) when none has, or
/// when its index is in `whole`.
LineCountStarts tail_line_count_starts(const GeneratedMarkup& markup, const std::set<std::size_t>& whole,
                                       std::uint64_t lines);

/// The indexes of the chapters of `doc` (compiled from `markup`, counted from `starts`) whose
/// counted lines may not tell whether the chapter's last page holds more than `widow_max_lines`
/// lines, nor how many it holds: the page of the chapter's last counted line holds
/// `widow_max_lines` counted lines or fewer, and the chapter's first counted paragraph does not
/// stand on a page before it. A chapter counted whole is never among them.
std::set<std::size_t> chapters_counted_short(const CompiledDocument& doc, const GeneratedMarkup& markup,
                                             const LineCountStarts& starts, std::uint64_t widow_max_lines);

}  // namespace tlw::format
