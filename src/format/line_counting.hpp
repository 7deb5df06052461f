#pragma once
// Which body lines a typesetting counts for the chapter-ending report. A counted line costs the
// engine more than the rest of its layout (each one is numbered, and the numbers need a layout of
// their own), while the report needs only the lines of each chapter's last page. So each chapter
// is counted from the paragraph that begins more than a page of text before its end; after the
// compile, a chapter whose counted lines may not take in the whole of its last page is counted
// from the start of its body instead.
#include <cstddef>
#include <set>

#include "format/generator.hpp"
#include "format/state.hpp"

namespace tlw::format {

/// Where counting starts in each chapter of `markup`: the last numbered paragraph with at least
/// `markup.page_chars` characters of text from its start to the chapter's end; the chapter's first
/// paragraph number (its body counted whole) when none has, or when its index is in `whole`.
LineCountStarts tail_line_count_starts(const GeneratedMarkup& markup, const std::set<std::size_t>& whole);

/// The indexes of the chapters of `doc` (compiled from `markup`, counted from `starts`) whose
/// counted lines may leave out lines of their last page: the chapter's first counted paragraph does
/// not stand on a page before its last counted line. A chapter counted whole is never among them.
std::set<std::size_t> chapters_counted_short(const CompiledDocument& doc, const GeneratedMarkup& markup,
                                             const LineCountStarts& starts);

}  // namespace tlw::format
