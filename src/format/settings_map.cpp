#include "format/settings_map.hpp"

#include <algorithm>
#include <cmath>

#include "log/log.hpp"

namespace tlw::format {

namespace {

const json* find(const SettingsMap& map, std::string_view key) {
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

}  // namespace

namespace {

// Where the scan of a category text stands inside one object or array.
struct ScanFrame {
    bool object = false;
    bool expect_key = false;  // objects: the next string is a key
    std::string key;          // objects: the key of the current member
    std::size_t index = 0;    // arrays: the place of the current element
};

std::string scan_path(const std::vector<ScanFrame>& frames) {
    std::string out;
    for (const auto& f : frames) {
        if (!out.empty()) out += '.';
        out += f.object ? f.key : std::to_string(f.index);
    }
    return out;
}

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The text with every number the parser refuses as too large written as null instead, each one
// noted with where it stood. Strings are skipped whole (escapes included); the scan only follows
// the nesting, so text that is malformed in any other way stays malformed.
std::string nulled_unreadable_numbers(std::string_view text, std::vector<UnreadableValue>& found) {
    std::string out;
    out.reserve(text.size());
    std::vector<ScanFrame> frames;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
            if (!frames.empty() && frames.back().object && frames.back().expect_key) {
                frames.back().key = std::string(text.substr(at + 1, end - at - 2));
                frames.back().expect_key = false;
            }
            out.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = at;
            while (end < text.size() && is_number_char(text[end])) ++end;
            const std::string_view number = text.substr(at, end - at);
            // Only an exponent or more digits than a double's range has can take a number past it.
            const bool may_overflow = number.find_first_of("eE") != std::string_view::npos || number.size() > 300;
            if (may_overflow && !json::accept(number)) {
                std::string shown(number.substr(0, 40));
                if (number.size() > 40) shown += "...";
                found.push_back(UnreadableValue{scan_path(frames), std::move(shown)});
                out += "null";
            } else {
                out.append(number);
            }
            at = end;
            continue;
        }
        if (c == '{' || c == '[') {
            ScanFrame frame;
            frame.object = frame.expect_key = c == '{';
            frames.push_back(std::move(frame));
        } else if ((c == '}' || c == ']') && !frames.empty()) {
            frames.pop_back();
        } else if (c == ',' && !frames.empty()) {
            if (frames.back().object) {
                frames.back().expect_key = true;
            } else {
                ++frames.back().index;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

}  // namespace

SettingsMap parse_category_json(std::string_view text, std::vector<UnreadableValue>* unreadable) {
    // The plain parser: byte-like arrays need no special form here.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) {
        // The parser refuses a whole text for one number too large for a double; read it again
        // with such numbers as null, so that only their keys fall back.
        std::vector<UnreadableValue> found;
        const std::string nulled = nulled_unreadable_numbers(text, found);
        if (!found.empty()) {
            value = json::parse(nulled.begin(), nulled.end(), nullptr, false);
            if (unreadable && !value.is_discarded() && value.is_object()) {
                unreadable->insert(unreadable->end(), found.begin(), found.end());
            }
        }
    }
    if (value.is_discarded() || !value.is_object()) return json::object();
    return value;
}

SettingsMap read_category_column(std::string_view text, std::string_view column) {
    std::vector<UnreadableValue> unreadable;
    SettingsMap map = parse_category_json(text, &unreadable);
    for (const auto& v : unreadable) {
        log::warn("tlw::format", "[format] " + std::string(column) + ": " + v.path + " holds " + v.text +
                                     ", a number too large to read; its default is used");
    }
    return map;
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
