/*
 * Turns calls on palettes, groups, sections and words into SQL on the connection passed in, and
 * rows back into plain structs. Reads pair a select with a reader that takes columns by position,
 * so a column list and its reader must change together. Inserts work out the next sort order with
 * a separate query, then use the connection's last row id either to read the new record back or to
 * build it from the values just written. Copying a palette, deleting a group and deleting a
 * section each span several statements and run in a transaction that must reach its commit to take
 * effect.
 */
#include "palettes/store.hpp"

#include <set>
#include <unordered_map>

#include "base/errors.hpp"
#include "text_utils/ascii.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::palettes {

// Each count is a subquery of its own, so a palette without groups still gives a row, with 0 and
// 0. Joining groups and words into the outer select would instead repeat the palette once per word
// and inflate the group count. A new column belongs at the end, or the positions in `read_palette`
// shift.
const char* const kPaletteSelect =
    "SELECT p.id, p.name, p.description, p.is_system, p.is_active, p.sort_order,"
    " (SELECT COUNT(*) FROM word_groups WHERE palette_id = p.id) as group_count,"
    " (SELECT COUNT(*) FROM word_entries e JOIN word_groups g ON e.group_id = g.id WHERE g.palette_id = p.id) as "
    "entry_count,"
    " p.created_at"
    " FROM palettes p";

// Ends right after the FROM item, which lets a caller add a JOIN as well as a WHERE; the alias `g`
// is what those clauses refer to.
const char* const kGroupSelect =
    "SELECT g.id, g.palette_id, g.name, g.description, g.sort_order,"
    " (SELECT COUNT(*) FROM word_entries WHERE group_id = g.id) as entry_count"
    " FROM word_groups g";

namespace {

// Fills the struct by position, so the select's columns and the fields of `WordSection` must keep
// the same order: id, group, name, sort order.
WordSection read_section(const db::Statement& row) {
    return WordSection{row.int64(0), row.int64(1), row.text(2), row.int64(3)};
}

// Column 2, the section, is read as optional because a word may belong to its group directly, with
// NULL there.
WordEntry read_entry(const db::Statement& row) {
    return WordEntry{row.int64(0), row.int64(1), row.opt_int64(2), row.text(3), row.int64(4)};
}

// Binds `args` to ?1, ?2 and so on in order, then collects every row before returning. The
// statement ends with this call, so callers can write to the same tables while they walk the
// result.
template <class T, class Reader, class... A>
std::vector<T> read_all(db::Connection& conn, const std::string& sql, Reader reader, const A&... args) {
    db::Statement st(conn, sql);
    st.bind_all(args...);
    std::vector<T> out;
    while (st.step()) {
        out.push_back(reader(st));
    }
    return out;
}

Palette palette_by_id(db::Connection& conn, std::int64_t id) {
    db::Statement st(conn, std::string(kPaletteSelect) + " WHERE p.id = ?1");
    st.bind(1, id);
    st.step_one();
    return read_palette(st);
}

WordGroup group_by_id(db::Connection& conn, std::int64_t id) {
    db::Statement st(conn, std::string(kGroupSelect) + " WHERE g.id = ?1");
    st.bind(1, id);
    st.step_one();
    return read_group(st);
}

// MAX over an empty table is NULL, which COALESCE turns into -1, so the first palette gets 0. With
// orders 0, 1 and 5 the result is 6: gaps are not filled.
std::int64_t next_palette_order(db::Connection& conn) {
    return db::query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM palettes") + 1;
}

}  // namespace

Palette read_palette(const db::Statement& row) {
    Palette p;
    p.id = row.int64(0);
    p.name = row.text(1);
    p.description = row.opt_text(2);
    p.is_system = row.int64(3) != 0;
    p.is_active = row.int64(4) != 0;
    p.sort_order = row.int64(5);
    p.group_count = row.int64(6);
    p.entry_count = row.int64(7);
    p.created_at = row.text(8);
    return p;
}

WordGroup read_group(const db::Statement& row) {
    return WordGroup{row.int64(0), row.int64(1), row.text(2), row.opt_text(3), row.int64(4), row.int64(5)};
}

std::vector<Palette> get_palettes(db::Connection& conn) {
    return read_all<Palette>(conn, std::string(kPaletteSelect) + " ORDER BY p.sort_order ASC", read_palette);
}

std::vector<WordGroup> get_word_groups(db::Connection& conn, std::int64_t palette_id) {
    return read_all<WordGroup>(conn, std::string(kGroupSelect) + " WHERE g.palette_id = ?1 ORDER BY g.sort_order ASC",
                               read_group, palette_id);
}

// The group is read first, so an unknown id fails there instead of coming back as a detail with
// two empty lists. Words arrive as one flat list for the whole group; each one's `section_id` ties
// it to an entry of `sections`.
WordGroupDetail get_word_group(db::Connection& conn, std::int64_t id) {
    WordGroupDetail d;
    d.group = group_by_id(conn, id);
    d.sections = read_all<WordSection>(
        conn, "SELECT id, group_id, name, sort_order FROM word_sections WHERE group_id = ?1 ORDER BY sort_order ASC",
        read_section, id);
    d.entries = read_all<WordEntry>(
        conn,
        "SELECT id, group_id, section_id, word, sort_order FROM word_entries WHERE group_id = ?1 ORDER BY sort_order "
        "ASC",
        read_entry, id);
    return d;
}

// Sorts by name, not by sort order: sort orders count within one palette, and the groups here may
// come from several.
std::vector<WordGroup> get_active_groups(db::Connection& conn) {
    return read_all<WordGroup>(
        conn,
        std::string(kGroupSelect) +
            " JOIN palettes p2 ON g.palette_id = p2.id WHERE p2.is_active = 1 ORDER BY g.name ASC",
        read_group);
}

// Covers the sections of every palette, switched on or not; a name used in several groups appears
// once.
std::vector<std::string> get_all_section_names(db::Connection& conn) {
    return read_all<std::string>(conn, "SELECT DISTINCT name FROM word_sections ORDER BY name ASC",
                                 [](const db::Statement& row) { return row.text(0); });
}

// Reads the row back because the flags and the creation time are not in the INSERT and are filled
// in by the table.
Palette create_palette(db::Connection& conn, const std::string& name, const std::optional<std::string>& description) {
    const std::int64_t order = next_palette_order(conn);
    db::execute(conn, "INSERT INTO palettes (name, description, sort_order) VALUES (?1, ?2, ?3)", name, description,
                order);
    return palette_by_id(conn, conn.last_insert_rowid());
}

void update_palette(db::Connection& conn, std::int64_t id, const std::string& name,
                    const std::optional<std::string>& description) {
    db::execute(conn, "UPDATE palettes SET name = ?1, description = ?2 WHERE id = ?3 AND is_system = 0", name,
                description, id);
}

void delete_palette(db::Connection& conn, std::int64_t id) {
    db::execute(conn, "DELETE FROM palettes WHERE id = ?1 AND is_system = 0", id);
}

// Has no `is_system` condition, unlike the update and delete above, so the built-in palette can be
// switched on and off too. The stored 1 is the value `get_active_groups` tests for.
void toggle_palette(db::Connection& conn, std::int64_t id, bool active) {
    db::execute(conn, "UPDATE palettes SET is_active = ?1 WHERE id = ?2", active ? 1 : 0, id);
}

Palette copy_palette(db::Connection& conn, std::int64_t source_id, const std::string& new_name) {
    // Read before anything is written, so an unknown source id fails before the new palette row
    // exists. The inner block ends the statement before the transaction starts.
    std::optional<std::string> description;
    {
        db::Statement st(conn, "SELECT description FROM palettes WHERE id = ?1");
        st.bind(1, source_id);
        st.step_one();
        description = st.opt_text(0);
    }
    // One transaction, so that a failure never leaves half a copy behind (and the many inserts of a
    // large palette commit once).
    db::Transaction tx(conn);
    const std::int64_t order = next_palette_order(conn);
    db::execute(conn,
                "INSERT INTO palettes (name, description, is_system, is_active, sort_order) VALUES (?1, ?2, 0, 1, ?3)",
                new_name, description, order);
    // Must be taken before the next insert, since each group, section and word inserted below
    // changes the connection's last row id.
    const std::int64_t new_id = conn.last_insert_rowid();

    struct SourceGroup {
        std::int64_t id;
        std::string name;
        std::optional<std::string> description;
        std::int64_t sort_order;
    };
    auto groups = read_all<SourceGroup>(
        conn, "SELECT id, name, description, sort_order FROM word_groups WHERE palette_id = ?1 ORDER BY sort_order",
        [](const db::Statement& r) {
        return SourceGroup{r.int64(0), r.text(1), r.opt_text(2), r.int64(3)};
        },
        source_id);

    // Prepared once and reused for every row. Each run is followed by a reset, since SQLite
    // refuses new bindings on a statement that has been stepped and not reset.
    db::Statement insert_group(
        conn, "INSERT INTO word_groups (palette_id, name, description, sort_order) VALUES (?1, ?2, ?3, ?4)");
    db::Statement insert_section(conn, "INSERT INTO word_sections (group_id, name, sort_order) VALUES (?1, ?2, ?3)");
    db::Statement insert_entry(
        conn, "INSERT INTO word_entries (group_id, section_id, word, sort_order) VALUES (?1, ?2, ?3, ?4)");
    for (const auto& g : groups) {
        insert_group.bind_all(new_id, g.name, g.description, g.sort_order);
        insert_group.run();
        insert_group.reset();
        const std::int64_t group_id = conn.last_insert_rowid();

        // Maps old section ids to new ones for this group only. If section 7 is copied as 31, a
        // word that pointed at 7 is inserted with 31; without the map the copy's words would point
        // into the source palette.
        std::unordered_map<std::int64_t, std::int64_t> section_map;
        auto sections = read_all<WordSection>(
            conn, "SELECT id, group_id, name, sort_order FROM word_sections WHERE group_id = ?1 ORDER BY sort_order",
            read_section, g.id);
        for (const auto& s : sections) {
            insert_section.bind_all(group_id, s.name, s.sort_order);
            insert_section.run();
            insert_section.reset();
            section_map[s.id] = conn.last_insert_rowid();
        }
        // The constant 0 fills the id column that `read_entry` expects first; the old word id is
        // not needed, as nothing refers to it.
        auto entries = read_all<WordEntry>(conn,
                                           "SELECT 0, group_id, section_id, word, sort_order FROM word_entries WHERE "
                                           "group_id = ?1 ORDER BY sort_order",
                                           read_entry, g.id);
        for (const auto& e : entries) {
            std::optional<std::int64_t> section;
            if (e.section_id) {
                auto it = section_map.find(*e.section_id);
                if (it != section_map.end()) section = it->second;  // a section of another group: none
            }
            insert_entry.bind_all(group_id, section, e.word, e.sort_order);
            insert_entry.run();
            insert_entry.reset();
        }
    }
    // Read on the same connection, so the counts already include the uncommitted rows. Doing it
    // before the commit means a failed read also undoes the copy.
    Palette copy = palette_by_id(conn, new_id);
    tx.commit();
    return copy;
}

WordGroup create_word_group(db::Connection& conn, std::int64_t palette_id, const std::string& name,
                            const std::optional<std::string>& description) {
    // Checked before the insert, so a refused call writes nothing.
    if (db::query_int64(conn, "SELECT is_system FROM palettes WHERE id = ?1", palette_id) != 0) {
        throw Error(kSystemPalette);
    }
    const std::int64_t order =
        db::query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM word_groups WHERE palette_id = ?1",
                        palette_id) +
        1;
    db::execute(conn, "INSERT INTO word_groups (palette_id, name, description, sort_order) VALUES (?1, ?2, ?3, ?4)",
                palette_id, name, description, order);
    return group_by_id(conn, conn.last_insert_rowid());
}

void update_word_group(db::Connection& conn, std::int64_t id, const std::string& name,
                       const std::optional<std::string>& description) {
    db::execute(conn, "UPDATE word_groups SET name = ?1, description = ?2 WHERE id = ?3", name, description, id);
}

// Words and sections go before the group they refer to, and the shared transaction keeps a failure
// from leaving a group that has lost only part of its content.
void delete_word_group(db::Connection& conn, std::int64_t id) {
    db::Transaction tx(conn);
    db::execute(conn, "DELETE FROM word_entries WHERE group_id = ?1", id);
    db::execute(conn, "DELETE FROM word_sections WHERE group_id = ?1", id);
    db::execute(conn, "DELETE FROM word_groups WHERE id = ?1", id);
    tx.commit();
}

// The result is built from the values just inserted, without a second read, because a section has
// no computed columns.
WordSection add_section(db::Connection& conn, std::int64_t group_id, const std::string& name) {
    const std::int64_t order =
        db::query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM word_sections WHERE group_id = ?1", group_id) +
        1;
    db::execute(conn, "INSERT INTO word_sections (group_id, name, sort_order) VALUES (?1, ?2, ?3)", group_id, name,
                order);
    return WordSection{conn.last_insert_rowid(), group_id, name, order};
}

// Changes this one section; sections of the same name in other groups keep theirs.
void rename_section(db::Connection& conn, std::int64_t id, const std::string& name) {
    db::execute(conn, "UPDATE word_sections SET name = ?1 WHERE id = ?2", name, id);
}

void delete_section(db::Connection& conn, std::int64_t id) {
    db::Transaction tx(conn);
    // Comes before the delete so that no word is left pointing at a section that is gone.
    db::execute(conn, "UPDATE word_entries SET section_id = NULL WHERE section_id = ?1", id);
    db::execute(conn, "DELETE FROM word_sections WHERE id = ?1", id);
    tx.commit();
}

// The order is queried once and then counted up here, only for names actually inserted. With A at
// 0 and B at 1, the names B, C, D add C at 2 and D at 3. Names are compared exactly, so "Verbs"
// and "verbs" are different sections.
void add_all_sections(db::Connection& conn, std::int64_t group_id, const std::vector<std::string>& names) {
    auto existing = read_all<std::string>(
        conn, "SELECT name FROM word_sections WHERE group_id = ?1", [](const db::Statement& r) { return r.text(0); },
        group_id);
    const std::set<std::string> present(existing.begin(), existing.end());
    std::int64_t order =
        db::query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM word_sections WHERE group_id = ?1", group_id) +
        1;
    for (const auto& name : names) {
        if (present.count(name)) continue;
        db::execute(conn, "INSERT INTO word_sections (group_id, name, sort_order) VALUES (?1, ?2, ?3)", group_id, name,
                    order);
        ++order;
    }
}

WordEntry add_word_entry(db::Connection& conn, std::int64_t group_id, std::optional<std::int64_t> section_id,
                         const std::string& word) {
    // Counts over the whole group, not the section, so words of different sections share one
    // sequence.
    const std::int64_t order =
        db::query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM word_entries WHERE group_id = ?1", group_id) +
        1;
    db::execute(conn, "INSERT INTO word_entries (group_id, section_id, word, sort_order) VALUES (?1, ?2, ?3, ?4)",
                group_id, section_id, word, order);
    return WordEntry{conn.last_insert_rowid(), group_id, section_id, word, order};
}

void add_word_entries(db::Connection& conn, std::int64_t group_id, std::optional<std::int64_t> section_id,
                      const std::vector<std::string>& words) {
    std::set<std::string> present;
    {
        // AND binds tighter than OR, so this reads as two cases. With no section given, the first
        // half picks words whose section is NULL and `section_id = NULL` matches nothing; with a
        // section given, only the second half can match.
        db::Statement st(conn,
                         "SELECT LOWER(word) FROM word_entries WHERE group_id = ?1 AND (?2 IS NULL AND section_id IS "
                         "NULL OR section_id = ?2)");
        st.bind_all(group_id, section_id);
        // A row that cannot be read only weakens the duplicate test; the words are still added.
        try {
            while (st.step()) {
                present.insert(st.text(0));
            }
        } catch (const db::DbError&) {
        }
    }
    std::int64_t order =
        db::query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM word_entries WHERE group_id = ?1", group_id) +
        1;
    db::Statement insert(conn,
                         "INSERT INTO word_entries (group_id, section_id, word, sort_order) VALUES (?1, ?2, ?3, ?4)");
    for (const auto& raw : words) {
        // The trimmed text is stored in its own case; folding serves only the comparison and
        // matches SQLite's built-in LOWER, which also changes only A-Z. If the scope holds "Cat"
        // and the group's largest order is 4, then " cat ", "Dog" and a blank add just "Dog", at
        // 5.
        const std::string word(text_utils::trim_white(raw));
        if (word.empty() || present.count(text_utils::ascii_lower(word))) continue;
        insert.bind_all(group_id, section_id, word, order);
        insert.run();
        insert.reset();
        ++order;
    }
}

void update_word_entry(db::Connection& conn, std::int64_t id, const std::string& word) {
    db::execute(conn, "UPDATE word_entries SET word = ?1 WHERE id = ?2", word, id);
}

// Leaves the other sort orders alone. From 0, 1, 2, removing the middle word makes the next new
// one 3, while removing the last makes it 2 again.
void remove_word_entry(db::Connection& conn, std::int64_t id) {
    db::execute(conn, "DELETE FROM word_entries WHERE id = ?1", id);
}

}  // namespace tlw::palettes
