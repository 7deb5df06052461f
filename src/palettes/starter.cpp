/*
 * Turns the embedded tab-separated table into a `StarterPalette` and writes such a palette into
 * the database. The parser reads line by line and attaches each section or phrase to the group
 * most recently added, so record order carries the structure. `starter_palette` keeps the parsed
 * result for the life of the process. The seeding walks the same nesting and uses the row id of
 * each insert as the parent key of the rows below it.
 */
#include "palettes/starter.hpp"

#include <cstddef>

#include "base/errors.hpp"
#include "text_utils/utf8.hpp"

// The array's length is unknown in this declaration, so the size comes as a separate symbol. C
// linkage keeps both names unmangled for the definition to match.
extern "C" const unsigned char tlw_starter_palette_tsv[];
extern "C" const std::size_t tlw_starter_palette_tsv_size;

namespace tlw::palettes {
namespace {

// Empty fields are kept, so "emotion\tJoy\t" yields three fields, the last one empty, and an empty
// line yields one. The views point into `line` and must not outlive its text.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

StarterPalette parse_starter_table(std::string_view text) {
    StarterPalette out;
    bool have_palette = false;
    bool unsectioned_seen = false;
    // Comment and blank lines are counted too, so the number in an error is the line's place in
    // the whole table.
    std::size_t line_no = 0;
    auto fail = [&](const std::string& what) -> void {
        throw Error("starter palette table, line " + std::to_string(line_no) + ": " + what);
    };
    if (!text_utils::is_valid_utf8(text)) {
        throw Error("starter palette table: not UTF-8");
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // After a final line feed `pos` equals the size and the loop ends without an extra empty
        // line; a last line lacking one is still read.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++line_no;
        if (line.empty() || line[0] == '#') continue;
        auto f = split_tabs(line);
        const std::string_view kind = f[0];
        // `n` includes the kind tag, hence the message's n - 1. It has to run before f[1] or f[2]
        // is read, since a short record has no such elements. Only an emotion's description may be
        // empty.
        auto need = [&](std::size_t n) {
            if (f.size() != n) fail(std::string(kind) + " takes " + std::to_string(n - 1) + " field(s)");
            for (std::size_t i = 1; i < n; ++i) {
                if (f[i].empty() && !(kind == "emotion" && i == 2)) fail("empty field in " + std::string(kind));
            }
        };
        if (!have_palette && kind != "palette") fail("the palette record comes first");
        if (kind == "palette") {
            need(3);
            if (have_palette) fail("a second palette record");
            out.name = f[1];
            out.description = f[2];
            have_palette = true;
        } else if (kind == "emotion") {
            need(3);
            if (unsectioned_seen) fail("emotion groups come before the unsectioned groups");
            StarterGroup g;
            g.name = f[1];
            g.sectioned = true;
            // An empty field leaves the description absent, which is stored as NULL and not as an
            // empty string.
            if (!f[2].empty()) g.description = std::string(f[2]);
            out.groups.push_back(std::move(g));
        } else if (kind == "section") {
            need(2);
            if (out.groups.empty() || !out.groups.back().sectioned) fail("a section outside an emotion group");
            auto& sections = out.groups.back().sections;
            // The number of sections so far is the index of the one due: after two, only
            // kEmotionSections[2], "Mental Responses", is accepted, so skipped, repeated and
            // swapped names all fail. Testing for 4 first keeps the index inside the array.
            if (sections.size() == 4 || f[1] != kEmotionSections[sections.size()]) {
                fail("sections of an emotion group are the four fixed ones in order");
            }
            sections.push_back(StarterSection{std::string(f[1]), {}});
        } else if (kind == "group") {
            need(2);
            // From here on an emotion record is refused, which keeps the sectioned groups first in
            // the list.
            unsectioned_seen = true;
            StarterGroup g;
            g.name = f[1];
            out.groups.push_back(std::move(g));
        } else if (kind == "phrase") {
            need(2);
            if (out.groups.empty()) fail("a phrase outside a group");
            auto& g = out.groups.back();
            // A phrase goes to the latest section of a sectioned group, or straight into the group
            // otherwise.
            if (g.sectioned) {
                if (g.sections.empty()) fail("a phrase before the group's first section");
                g.sections.back().phrases.emplace_back(f[1]);
            } else {
                g.phrases.emplace_back(f[1]);
            }
        } else {
            fail("unknown record kind '" + std::string(kind) + "'");
        }
        // An emotion group is complete only with its four sections, checked when the next group starts.
        if ((kind == "emotion" || kind == "group") && out.groups.size() > 1) {
            // The new group is already at the back, so the one before it sits at size() - 2. An
            // error here carries the line number of the new group's record.
            const auto& prev = out.groups[out.groups.size() - 2];
            if (prev.sectioned && prev.sections.size() != 4) fail("the emotion group above lacks sections");
        }
    }
    if (!have_palette) throw Error("starter palette table: no palette record");
    // The last group has no follower to trigger the check in the loop, so it is checked here.
    if (!out.groups.empty() && out.groups.back().sectioned && out.groups.back().sections.size() != 4) {
        throw Error("starter palette table: the last emotion group lacks sections");
    }
    return out;
}

const StarterPalette& starter_palette() {
    // A local static is initialised once, even with several threads calling; if parsing throws, it
    // stays uninitialised and the next call parses again.
    static const StarterPalette palette = parse_starter_table(
        std::string_view(reinterpret_cast<const char*>(tlw_starter_palette_tsv), tlw_starter_palette_tsv_size));
    return palette;
}

void seed_starter_data(db::Connection& conn) { seed_starter_data(conn, starter_palette()); }

// The insertion order and the values written here are what `holds_builtin_palette` expects; a
// change on one side only would make every start rebuild the palette.
void seed_starter_data(db::Connection& conn, const StarterPalette& content) {
    db::execute(conn,
                "INSERT INTO palettes (name, description, is_system, is_active, sort_order) VALUES (?1, ?2, 1, 1, 0)",
                content.name, content.description);
    const std::int64_t palette_id = conn.last_insert_rowid();

    // The statements are prepared once and reused for all rows, which spares compiling the SQL for
    // each phrase.
    db::Statement sectioned_group(
        conn, "INSERT INTO word_groups (palette_id, name, description, sort_order) VALUES (?1, ?2, ?3, ?4)");
    // Leaves out the description, so the column is NULL for groups without sections.
    db::Statement plain_group(conn, "INSERT INTO word_groups (palette_id, name, sort_order) VALUES (?1, ?2, ?3)");
    db::Statement section(conn, "INSERT INTO word_sections (group_id, name, sort_order) VALUES (?1, ?2, ?3)");
    db::Statement sectioned_phrase(
        conn, "INSERT INTO word_entries (group_id, section_id, word, sort_order) VALUES (?1, ?2, ?3, ?4)");
    db::Statement plain_phrase(conn, "INSERT INTO word_entries (group_id, word, sort_order) VALUES (?1, ?2, ?3)");
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so each run
    // ends with a reset.
    auto run = [](db::Statement& st) {
        st.run();
        st.reset();
    };

    // One counter runs over both kinds of group, so sort_order equals the index in
    // `content.groups`.
    std::int64_t group_order = 0;
    for (const auto& g : content.groups) {
        if (g.sectioned) {
            sectioned_group.bind_all(palette_id, g.name, g.description, group_order);
            run(sectioned_group);
        } else {
            plain_group.bind_all(palette_id, g.name, group_order);
            run(plain_group);
        }
        // Must be read before the inserts below, as each of them replaces the connection's last
        // row id.
        const std::int64_t group_id = conn.last_insert_rowid();
        ++group_order;
        std::int64_t section_order = 0;
        for (const auto& s : g.sections) {
            section.bind_all(group_id, s.name, section_order);
            run(section);
            const std::int64_t section_id = conn.last_insert_rowid();
            ++section_order;
            // Starts again for each section: the first phrase of every section gets sort_order 0.
            std::int64_t position = 0;
            for (const auto& phrase : s.phrases) {
                sectioned_phrase.bind_all(group_id, section_id, phrase, position++);
                run(sectioned_phrase);
            }
        }
        // Parsed emotion groups hold no direct phrases, so for them this loop adds nothing.
        std::int64_t position = 0;
        for (const auto& phrase : g.phrases) {
            plain_phrase.bind_all(group_id, phrase, position++);
            run(plain_phrase);
        }
    }
}

}  // namespace tlw::palettes
