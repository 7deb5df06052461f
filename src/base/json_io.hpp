#pragma once
// json_io — JSON text in and out of the command boundary. Byte arrays travel as arrays of numbers,
// which a DOM stores as one element per byte; here a non-empty array made only of integers 0..255 is
// kept as one compact binary value instead, and written back out as an array of numbers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlw {

using json = nlohmann::ordered_json;

/// Parses JSON text; byte-like arrays become binary values. Throws Error with the reader's
/// description on malformed text.
json parse_json(std::string_view text);

/// Writes a value as compact JSON text; binary values are written as arrays of numbers and invalid
/// UTF-8 in strings is replaced rather than refused.
std::string to_json_text(const json& value);

/// Appends the compact JSON text of a value.
void append_json_text(std::string& out, const json& value);

/// Appends a string as JSON text, written exactly as `append_json_text` writes a string value.
void append_json_string(std::string& out, std::string_view text);

/// Writes the text of one binary value found at `path` (the object keys and array indices that lead
/// to it from the root) in place of the array of numbers.
using BinaryWriter = std::function<void(std::string& out, const json& path, const json& value)>;

/// Appends the compact JSON text of a value, with every binary value written by `write_binary`.
void append_json_text(std::string& out, const json& value, const BinaryWriter& write_binary);

/// The same value with every binary value turned back into a plain array of numbers.
json plain_json(const json& value);

/// The binary subtype that marks a command's byte answer, as opposed to parsed JSON that merely
/// held an array of small numbers; the page receives only marked values as bytes.
inline constexpr std::uint64_t kByteArraySubtype = 0x62;

/// A byte vector as a JSON value (answered as an array of numbers, and as bytes to the page).
json bytes_value(std::vector<std::uint8_t> bytes);

/// True for a value made by `bytes_value`.
inline bool is_byte_array(const json& v) {
    return v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == kByteArraySubtype;
}

/// Standard base64 of bytes.
std::string base64_encode(const std::vector<std::uint8_t>& bytes);
/// The length of the standard base64 (with padding) of `n` bytes.
std::size_t base64_length(std::size_t n);
/// Appends the standard base64 of bytes to `out`, without an intermediate copy.
void append_base64(std::string& out, const std::vector<std::uint8_t>& bytes);

}  // namespace tlw
