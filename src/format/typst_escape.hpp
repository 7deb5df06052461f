#pragma once
// Plain text into Typst markup, and a paragraph's formatted spans into nested Typst calls. Every
// piece of manuscript, profile or page text enters the generated document through `escape_typst`;
// the rest of this header builds on it. All functions are pure and cannot fail.
//
// Positions count Unicode scalar values. A hard-break span (ydoc::kHardBreakText) is already
// markup and passes through unescaped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ydoc/blocks.hpp"

namespace tlw::format {

using ydoc::FmtSpan;

/// A word (a run of characters without white space, hyphen or dash) longer than this many
/// characters may be wider than a line: it gets a break opportunity between its characters.
inline constexpr std::size_t kLongWordChars = 30;

/// Text that prints exactly as written inside Typst markup: the characters # $ * < > @ [ \ ] _ `
/// ~ and the straight quotes get a backslash (the quotes would be curled), so does a "/" that
/// follows a "/" (a line comment otherwise), a "." that follows a "." (three make an ellipsis), and
/// a "?" or a number that follows a "-" (a soft hyphen, a minus sign); "--" and "---" stay dashes.
/// Every line break Typst knows (CR, CR LF, VT, FF, NEL, U+2028, U+2029) is written as a line feed,
/// and at the start of the text and of every line a list, term, heading or numbered-list marker is
/// broken by a backslash so that it stays text. A word longer than kLongWordChars gets a zero-width
/// space before each of its character clusters, so that a line can break inside it.
std::string escape_typst(std::string_view text);
/// Appends `escape_typst` of the text. The last character of `out` counts as the one before the
/// text, so that a shorthand cannot be completed across the two.
void append_escaped_typst(std::string& out, std::string_view text);
/// Appends `escape_typst` of text that directly follows a function call in the markup ("#emph[a]"):
/// a leading "(" or a "." before a letter would continue the call (call arguments, field access)
/// and fail the document, so that character gets a backslash too.
void append_escaped_after_call(std::string& out, std::string_view text);

/// Text inside a Typst string literal (font names): the characters and markers of `escape_typst`
/// other than the quotes, shorthands and word breaks, and the double quote, so that the text cannot
/// end the literal.
std::string escape_typst_in_string(std::string_view text);

/// The first family of a CSS font-family list, without surrounding spaces and straight quotes.
std::string extract_font_name(std::string_view family);

/// The markup of a span list: each span escaped and wrapped by its flags, then by its font and size.
/// Text right after a wrapped span is escaped with `append_escaped_after_call`.
std::string spans_to_typst(const std::vector<FmtSpan>& spans);
/// Appends `spans_to_typst` of the spans.
void append_spans_typst(std::string& out, const std::vector<FmtSpan>& spans);

/// How many characters of the text stand in words longer than kLongWordChars.
std::size_t long_word_chars(std::string_view text);

/// Past this many characters in long words, a paragraph is broken into lines first-fit: the
/// engine's paragraph-wide line breaking takes time for every break opportunity inside a word.
inline constexpr std::size_t kFirstFitLongWordChars = 500;
/// True when the spans hold more than kFirstFitLongWordChars characters in long words.
bool needs_first_fit_lines(const std::vector<FmtSpan>& spans);

/// Cuts the spans at a character position: (before, after).
std::pair<std::vector<FmtSpan>, std::vector<FmtSpan>> split_spans_at(const std::vector<FmtSpan>& spans, std::size_t at);

/// The body paragraph with its label "tlw-par-{number}", inside a tracking wrapper when the tracking
/// is present and not zero.
std::string tag_paragraph(std::uint64_t number, std::string_view body, std::optional<double> tracking);

}  // namespace tlw::format
