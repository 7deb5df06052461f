/*
 * Builds the command list from embedded JSON on first use and answers lookups by binary search.
 * Parsing reads each command's states and arguments in table order, then sorts the commands by
 * name; the search depends on that sort and must compare names the same way. A fault found in the
 * table ends in a panic, not in an error returned to the caller.
 */
#include "lib/command_table.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/panic.hpp"

// The array is declared without a length, so its size has to come as a symbol of its own.
extern "C" const unsigned char tlw_command_table_json[];
extern "C" const std::size_t tlw_command_table_json_size;

namespace tlw {
namespace {

// A name outside the list gives Record and no panic.
ArgKind scalar_kind(std::string_view t) {
    static const std::pair<std::string_view, ArgKind> kinds[] = {
        {"integer", ArgKind::Integer},       {"unsigned", ArgKind::Unsigned},   {"number", ArgKind::Number},
        {"boolean", ArgKind::Boolean},       {"string", ArgKind::String},       {"bytes", ArgKind::Bytes},
        {"integer[]", ArgKind::IntegerList}, {"string[]", ArgKind::StringList}, {"json", ArgKind::Json},
    };
    for (const auto& [name, kind] : kinds) {
        if (name == t) {
            return kind;
        }
    }
    return ArgKind::Record;
}

ArgSpec parse_arg(const nlohmann::json& pair) {
    ArgSpec a;
    // A pair with fewer than two entries makes at() throw, which parse_command_table turns into a
    // panic.
    a.key = pair.at(0).get<std::string>();
    a.type_text = pair.at(1).get<std::string>();
    std::string_view t = a.type_text;
    if (!t.empty() && t[0] == '?') {
        a.optional = true;
        // Only the view loses the question mark; the stored type text keeps it.
        t.remove_prefix(1);
    }
    if (t.starts_with("rows(") && t.ends_with(")")) {
        a.kind = ArgKind::Rows;
        // Six characters go: the five of "rows(" and the closing bracket. "rows(integer,string)"
        // has 20, which leaves the 14 of "integer,string" and gives Integer, then String.
        std::string_view inner = t.substr(5, t.size() - 6);
        while (!inner.empty()) {
            auto comma = inner.find(',');
            // Names are not trimmed, so a space after the comma would become part of the next
            // name. Without a comma the rest is taken whole.
            a.row.push_back(scalar_kind(inner.substr(0, comma)));
            inner = comma == std::string_view::npos ? std::string_view{} : inner.substr(comma + 1);
        }
        return a;
    }
    a.kind = scalar_kind(t);
    return a;
}

StateKind state_kind(const std::string& s) {
    if (s == "app") return StateKind::App;
    if (s == "palette") return StateKind::Palette;
    if (s == "library") return StateKind::Library;
    if (s == "spell") return StateKind::Spell;
    if (s == "format") return StateKind::Format;
    if (s == "synonym") return StateKind::Synonym;
    if (s == "handle") return StateKind::Handle;
    panic("unknown state kind in the command table: " + s);
}

}  // namespace

std::vector<CommandSpec> parse_command_table(std::string_view json_text) {
    std::vector<CommandSpec> out;
    try {
        auto doc = nlohmann::json::parse(json_text);
        for (const auto& c : doc.at("commands")) {
            CommandSpec spec;
            spec.name = c.at("name").get<std::string>();
            spec.area = c.at("area").get<std::string>();
            if (std::find(std::begin(kCommandAreas), std::end(kCommandAreas), spec.area) == std::end(kCommandAreas)) {
                panic("unknown area in the command table: " + spec.area);
            }
            for (const auto& s : c.at("states")) {
                spec.states.push_back(state_kind(s.get<std::string>()));
            }
            for (const auto& a : c.at("args")) {
                spec.args.push_back(parse_arg(a));
            }
            spec.result = c.at("result").get<std::string>();
            // The only key that may be missing; the others are read with at(), which throws.
            spec.needs_project = c.value("project", false);
            out.push_back(std::move(spec));
        }
    } catch (const nlohmann::json::exception& e) {
        panic(std::string("malformed command table: ") + e.what());
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

const std::vector<CommandSpec>& command_table() {
    // Initialised once, even when several threads make the first call. It is not changed
    // afterwards, so references and pointers into it stay valid.
    static const std::vector<CommandSpec> table = parse_command_table(
        std::string_view(reinterpret_cast<const char*>(tlw_command_table_json), tlw_command_table_json_size));
    return table;
}

const CommandSpec* find_command_spec(std::string_view name) {
    const auto& t = command_table();
    auto it = std::lower_bound(t.begin(), t.end(), name,
                               [](const CommandSpec& c, std::string_view n) { return std::string_view(c.name) < n; });
    // The search gives the first name not less than the wanted one, which may be a longer or
    // different name, so equality is tested too.
    return it != t.end() && it->name == name ? &*it : nullptr;
}

}  // namespace tlw
