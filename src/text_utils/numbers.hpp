#pragma once
// Integers read from stored or outside text: settings values, ids in URLs, pieces of backup file
// names. One strict reading for all of them, so an id that one reader takes another cannot refuse.
// And a count written for the author to read in a message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tlw::text_utils {

/// The signs a text may start with; there is at most one, and "+" is always allowed.
enum class Sign { PlusOrMinus, PlusOnly };

/// The integer written in `text`: at most one sign, then one or more ASCII digits (leading zeros
/// allowed) and nothing else, no white space, fraction or "0x", within the signed 64-bit range;
/// none otherwise. With `Sign::PlusOnly` a "-" makes the text no integer, even "-0".
std::optional<std::int64_t> parse_int64(std::string_view text, Sign sign = Sign::PlusOrMinus);

/// The same for an unsigned 64-bit number: an optional "+", then one or more ASCII digits and
/// nothing else, at most 2^64 − 1; none otherwise (any "-" included).
std::optional<std::uint64_t> parse_uint64(std::string_view text);

/// A count in digits grouped by threes with commas: "2,500,000", "999".
std::string grouped_digits(std::uint64_t n);

}  // namespace tlw::text_utils
