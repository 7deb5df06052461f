/*
 * Filters the saved theme down to well-formed colours, then derives the background and a script
 * from what is left. Entries that fail the filter are skipped one by one, so a bad colour does not
 * discard the others.
 */
#include "shell/first_paint.hpp"

#include <algorithm>

#include "base/json_io.hpp"

namespace tlw::shell {
namespace {

bool is_variable_name(std::string_view name) {
    constexpr std::string_view prefix = "--tlw-";
    // The length test comes first so that `begin() + prefix.size()` stays in range.
    // "--tlw-bg-warm" passes; "--tlw-" alone and "--tlw-h1" do not.
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool is_hex_colour(std::string_view value) {
    return (value.size() == 4 || value.size() == 7) && value.front() == '#' &&
           std::all_of(value.begin() + 1, value.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

FirstPaint first_paint(std::string_view settings_text) {
    FirstPaint out;
    // With exceptions turned off, malformed text parses to a discarded value, which fails
    // `is_object` below.
    json settings = json::parse(settings_text, nullptr, false);
    if (!settings.is_object() || !settings.contains("themeOverrides") || !settings["themeOverrides"].is_object()) {
        return out;
    }
    json colours = json::object();
    for (const auto& [name, value] : settings["themeOverrides"].items()) {
        if (is_variable_name(name) && value.is_string() && is_hex_colour(value.get<std::string>())) {
            colours[name] = value;
        }
    }
    if (colours.empty()) {
        return out;
    }
    if (colours.contains(kBackgroundVariable)) {
        out.background = colours[std::string(kBackgroundVariable)].get<std::string>();
    }
    // `dump` writes the object straight into the script as a literal, so the two filters above
    // also bound what can appear in it.
    out.script =
        "(function (colours) {\n"
        "  const root = document.documentElement;\n"
        "  if (!root) return;\n"
        "  for (const name of Object.keys(colours)) root.style.setProperty(name, colours[name]);\n"
        "})(" +
        colours.dump() + ");";
    return out;
}

}  // namespace tlw::shell
