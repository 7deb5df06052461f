#pragma once
// command_table — the one list of the 238 commands: name, area, shared states, argument keys and types
// in parameter order, answer form. Read from the embedded command_table.json; the dispatcher decodes
// from it and the front end's call signatures are generated from the same file.
#include <string>
#include <string_view>
#include <vector>

namespace tlw {

/// The areas a command belongs to, as the table names them: the project store (files, settings, images,
/// backups), the manuscript (books, chapters, versions, notes, word counts, activity, sprints), the
/// story bible, entity scanning and text search, prose analysis and the comparative library, book
/// typesetting, e-book export with manuscript import, and word resources (palettes, thesaurus,
/// spelling). The command functions of an area live in src/lib/commands/ and its cases in
/// tests/commands/<area>/.
inline constexpr std::string_view kCommandAreas[] = {"project",  "manuscript", "story", "search",
                                                     "analysis", "format",     "ebook", "words"};

enum class StateKind { App, Palette, Library, Spell, Format, Synonym, Handle };

enum class ArgKind { Integer, Unsigned, Number, Boolean, String, Bytes, IntegerList, StringList, Json, Record, Rows };

struct ArgSpec {
    std::string key;  // camelCase, as the page sends it
    ArgKind kind = ArgKind::Json;
    bool optional = false;     // null or a missing key mean "none"
    std::string type_text;     // as written in the table, e.g. "?integer"
    std::vector<ArgKind> row;  // element kinds of one row (Rows only)
};

struct CommandSpec {
    std::string name;
    std::string area;               // one of kCommandAreas
    std::vector<StateKind> states;  // in parameter order, before the arguments
    std::vector<ArgSpec> args;      // in parameter order
    std::string result;             // answer form, e.g. "Chapter[]", "null", "raw"
    bool needs_project = false;
};

/// Every command, sorted by name. Panics if the embedded table is malformed.
const std::vector<CommandSpec>& command_table();

/// The command with exactly this name (byte for byte), or null.
const CommandSpec* find_command_spec(std::string_view name);

/// Parses a table document (the embedded one or a test's). Panics on a malformed table.
std::vector<CommandSpec> parse_command_table(std::string_view json_text);

}  // namespace tlw
