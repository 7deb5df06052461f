#include "format/settings_map.hpp"

#include <algorithm>
#include <cmath>

namespace tlw::format {

namespace {

const json* find(const SettingsMap& map, std::string_view key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

}  // namespace

SettingsMap parse_category_json(std::string_view text) {
    // The plain parser: byte-like arrays need no special form here.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return json::object();
    return value;
}

double clamp_setting(double value, double min, double max, double fallback) {
    if (std::isnan(value)) value = fallback;
    if (std::isnan(value)) return min;
    return std::clamp(value, min, max);
}

std::optional<double> get_number(const SettingsMap& map, std::string_view key) {
    const json* v = find(map, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::int64_t> get_integer(const SettingsMap& map, std::string_view key) {
    const json* v = find(map, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> get_unsigned(const SettingsMap& map, std::string_view key) {
    const json* v = find(map, key);
    if (!v || !v->is_number_unsigned()) return std::nullopt;
    return v->get<std::uint64_t>();
}

std::optional<bool> get_flag(const SettingsMap& map, std::string_view key) {
    const json* v = find(map, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> get_text(const SettingsMap& map, std::string_view key) {
    const json* v = find(map, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace tlw::format
