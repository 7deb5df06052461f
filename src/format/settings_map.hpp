#pragma once
// One settings category of a format profile read as a map from key to JSON value, with the
// readers the generator uses and the clamp that holds a number to its key's bounds. Reading never
// fails: a blank or malformed category is an empty map, and a missing key or a value of another
// kind takes the caller's fallback.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"

namespace tlw::format {

/// The members of one category object (empty for anything that is not a JSON object).
using SettingsMap = json;

/// A value of a category that could not be read as it stands: a number too large for a double
/// (1e999), which strict JSON parsers refuse. `path` names it: its key, or keys and array places
/// joined by dots (slots.verso_header_left.size_pt); `text` is the number as written, cut short.
struct UnreadableValue {
    std::string path;
    std::string text;
};

/// The category text as a settings map: blank text, text that is not JSON and JSON that is not an
/// object give an empty map. A number too large to read spoils only itself: it reads as null, so
/// its key takes the reader's fallback while every other key keeps its value; each such value is
/// added to `unreadable` when it is given.
SettingsMap parse_category_json(std::string_view text, std::vector<UnreadableValue>* unreadable = nullptr);

/// `parse_category_json` of one of a profile's category columns, with one log line for each value
/// that could not be read, naming the column and the key.
SettingsMap read_category_column(std::string_view text, std::string_view column);

/// Any JSON number as a double.
std::optional<double> get_number(const SettingsMap& map, std::string_view key);
/// A JSON integer; a number with a fraction counts as absent.
std::optional<std::int64_t> get_integer(const SettingsMap& map, std::string_view key);
/// A JSON integer of 0 or more; a number with a fraction counts as absent.
std::optional<std::uint64_t> get_unsigned(const SettingsMap& map, std::string_view key);
/// A JSON boolean.
std::optional<bool> get_flag(const SettingsMap& map, std::string_view key);
/// A JSON string, unchanged.
std::optional<std::string> get_text(const SettingsMap& map, std::string_view key);

/// `value` held to [min, max] (an infinity to the end it points at); a NaN takes `fallback`, held
/// to the same bounds.
double clamp_setting(double value, double min, double max, double fallback);

inline double number_or(const SettingsMap& m, std::string_view key, double fallback) {
    return get_number(m, key).value_or(fallback);
}
inline std::int64_t integer_or(const SettingsMap& m, std::string_view key, std::int64_t fallback) {
    return get_integer(m, key).value_or(fallback);
}
inline std::uint64_t unsigned_or(const SettingsMap& m, std::string_view key, std::uint64_t fallback) {
    return get_unsigned(m, key).value_or(fallback);
}
inline bool flag_or(const SettingsMap& m, std::string_view key, bool fallback) {
    return get_flag(m, key).value_or(fallback);
}
inline std::string text_or(const SettingsMap& m, std::string_view key, std::string_view fallback) {
    auto t = get_text(m, key);
    return t ? *t : std::string(fallback);
}

}  // namespace tlw::format
