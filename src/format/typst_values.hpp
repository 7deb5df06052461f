#pragma once
// How values are written into generated Typst code: numbers in the shortest decimal form that reads
// back as the same double (never with an exponent), rounded numbers, the four-decimal tracking
// figure, and settings texts that land in code positions (alignments, lengths, sizes, colours).
// A project file is shareable and settings travel between projects, so a settings text is written
// as code only when it matches the grammar of its kind; anything else becomes a quoted Typst string,
// which the engine reports as a wrong type but never runs.
#include <optional>
#include <string>
#include <string_view>

namespace tlw::format {

/// Shortest round-trip decimal, no exponent, no fraction for whole values; -0 is written "0".
std::string fmt_num(double value);
/// The nearest integer, halves away from zero, without fraction digits.
std::string fmt_rounded(double value);
/// Exactly four digits after the decimal point ("-0.0020").
std::string fmt_fixed4(double value);

/// The body of a Typst string literal: backslash and double quote escaped, line breaks as \n.
std::string typst_string_body(std::string_view text);
/// A complete Typst string literal of the text.
std::string typst_string(std::string_view text);

/// True for alignment words ("left", "center", "right", "start", "end", "top", "horizon",
/// "bottom") joined by "+", spaces around the "+" allowed.
bool is_typst_alignment(std::string_view text);
/// True for a decimal number (optional minus sign) directly followed by one of the units "pt",
/// "mm", "cm", "in", "em" or "%", or for "auto".
bool is_typst_length(std::string_view text);
/// True for "#" and six hexadecimal digits.
bool is_hex_colour(std::string_view text);

/// The font sizes a span or a heading may take, in points (a size in em: 0.2 … 18 em).
inline constexpr double kMinTextSizePt = 2;
inline constexpr double kMaxTextSizePt = 200;

/// A span's font size as Typst code: a positive decimal with one of the units "pt", "mm", "cm",
/// "in" or "em" (spaces around it ignored), written back in its unit and held to the font sizes
/// above; none for anything else (a ratio, "auto", zero, a negative size, text that is no length),
/// which the engine cannot take as a size.
std::optional<std::string> typst_text_size(std::string_view text);

/// The alignment text itself when it is an alignment, else a quoted string of it.
std::string typst_alignment(std::string_view text);
/// The length text itself when it is a length, else a quoted string of it.
std::string typst_length(std::string_view text);

}  // namespace tlw::format
