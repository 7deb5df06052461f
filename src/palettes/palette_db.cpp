/*
 * Opens the word-palette store and makes its built-in palette match the embedded content. Each
 * open runs the schema script, then compares the stored built-in rows with the content inside one
 * read snapshot, and a mismatch leads to deletion and reseeding in one transaction. The comparison
 * walks rows by id in the order `seed_starter_data` inserts them, so a change to the seeding order
 * or values must be made in both places. If SQLite reports the file as damaged, it is renamed
 * together with its journal files and the open is tried once more on a new file.
 */
#include "palettes/palette_db.hpp"

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "base/errors.hpp"
#include "log/log.hpp"

namespace tlw::palettes {
namespace {

constexpr const char* kLogTarget = "tlw::palettes";

constexpr const char* kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS palettes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    description TEXT,
    is_system INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS word_groups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    palette_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    sort_order INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (palette_id) REFERENCES palettes(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS word_sections (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    group_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (group_id) REFERENCES word_groups(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS word_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    group_id INTEGER NOT NULL,
    section_id INTEGER,
    word TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0,
    FOREIGN KEY (group_id) REFERENCES word_groups(id) ON DELETE CASCADE,
    FOREIGN KEY (section_id) REFERENCES word_sections(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_word_groups_palette ON word_groups(palette_id);
CREATE INDEX IF NOT EXISTS idx_word_entries_group ON word_entries(group_id);
CREATE INDEX IF NOT EXISTS idx_word_entries_section ON word_entries(section_id);
CREATE INDEX IF NOT EXISTS idx_word_sections_group ON word_sections(group_id);
)sql";

db::Connection open_and_refresh(const std::string& path) {
    db::Connection conn = db::open_database(path, db::OpenMode::Create);
    conn.exec(kSchema);
    refresh_builtin_palette(conn, starter_palette());
    return conn;
}

// SQLite's extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT. Comparing the full code would miss such variants.
bool is_damage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Moves the damaged file, with its journal files, to a name that no earlier move took; returns it.
std::string move_aside(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string target = path + ".damaged-" + stamp;
    // The stamp has a resolution of one second, so a second move within that second finds the name
    // taken and gets "-2", then "-3" and so on.
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    // This rename throws on failure, which `init_palette_db` catches; the journal renames below
    // only fill `ec`, so a failure there does not undo the move.
    std::filesystem::rename(path, target);
    // SQLite looks for these files by the database's name, so a journal left behind could be
    // applied to the new database made at `path`.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        if (std::filesystem::exists(path + suffix, ec)) {
            std::filesystem::rename(path + suffix, target + suffix, ec);
        }
    }
    return target;
}

}  // namespace

// Each query is stepped in parallel with the content: a missing row, a differing value or a
// surplus row ends the check with false. The ids gathered at one level are what the next level's
// rows must refer to.
bool holds_builtin_palette(db::Connection& conn, const StarterPalette& content) {
    // One snapshot, so that another process's rebuild between two reads cannot mix two palettes.
    db::Transaction snapshot(conn);
    std::int64_t palette_id = 0;
    {
        db::Statement st(conn, "SELECT id, name, description, sort_order, is_active FROM palettes WHERE is_system = 1");
        if (!st.step()) return false;
        const std::int64_t active = st.int64(4);
        // A switch other than 0 or 1 counts as a difference. With is_active = 2 the check fails,
        // and the rebuild reads 2 as on and stores 1.
        if (st.is_null(2) || st.text(1) != content.name || st.text(2) != content.description || st.int64(3) != 0 ||
            (active != 0 && active != 1)) {
            return false;
        }
        // The id has to be taken before the next step, which moves the statement off this row.
        palette_id = st.int64(0);
        if (st.step()) return false;  // a second built-in palette
    }

    // The rows in insertion order, each against the one the seeding writes at that place: equal
    // counts and equal rows leave nothing for a rebuild to change but ids and creation times.
    std::vector<std::int64_t> group_ids;
    {
        db::Statement st(conn,
                         "SELECT id, name, description, sort_order FROM word_groups WHERE palette_id = ?1 ORDER BY id");
        st.bind(1, palette_id);
        for (std::size_t i = 0; i < content.groups.size(); ++i) {
            const StarterGroup& g = content.groups[i];
            // Seeding a group without sections leaves its description column NULL, so NULL is
            // expected there even if the content carries a description.
            const std::optional<std::string> description = g.sectioned ? g.description : std::nullopt;
            if (!st.step() || st.text(1) != g.name || st.opt_text(2) != description ||
                st.int64(3) != static_cast<std::int64_t>(i)) {
                return false;
            }
            group_ids.push_back(st.int64(0));
        }
        // A row left after the last expected group is an addition, which a rebuild would remove.
        if (st.step()) return false;
    }

    // Indexed like `content.groups`, then by section; groups without sections keep an empty list.
    std::vector<std::vector<std::int64_t>> section_ids(content.groups.size());
    {
        // Ids run through the sections of all groups, so the expected order is group 0's sections,
        // then group 1's, while sort_order starts again at 0 in each group.
        db::Statement st(conn,
                         "SELECT id, group_id, name, sort_order FROM word_sections WHERE group_id IN (SELECT id FROM "
                         "word_groups WHERE palette_id = ?1) ORDER BY id");
        st.bind(1, palette_id);
        for (std::size_t gi = 0; gi < content.groups.size(); ++gi) {
            const auto& sections = content.groups[gi].sections;
            for (std::size_t si = 0; si < sections.size(); ++si) {
                if (!st.step() || st.int64(1) != group_ids[gi] || st.text(2) != sections[si].name ||
                    st.int64(3) != static_cast<std::int64_t>(si)) {
                    return false;
                }
                section_ids[gi].push_back(st.int64(0));
            }
        }
        if (st.step()) return false;
    }

    db::Statement st(conn,
                     "SELECT group_id, section_id, word, sort_order FROM word_entries WHERE group_id IN (SELECT id "
                     "FROM word_groups WHERE palette_id = ?1) ORDER BY id");
    st.bind(1, palette_id);
    // Every call consumes one row, so calls must follow the seeding order exactly. An empty
    // `section_id` matches only a NULL column.
    auto next_is = [&st](std::int64_t group_id, std::optional<std::int64_t> section_id, const std::string& word,
                         std::size_t position) {
        return st.step() && st.int64(0) == group_id && st.opt_int64(1) == section_id && st.text(2) == word &&
               st.int64(3) == static_cast<std::int64_t>(position);
    };
    for (std::size_t gi = 0; gi < content.groups.size(); ++gi) {
        const StarterGroup& g = content.groups[gi];
        for (std::size_t si = 0; si < g.sections.size(); ++si) {
            const auto& phrases = g.sections[si].phrases;
            for (std::size_t k = 0; k < phrases.size(); ++k) {
                if (!next_is(group_ids[gi], section_ids[gi][si], phrases[k], k)) return false;
            }
        }
        // Phrases held directly by the group come after its sectioned ones, as in the seeding,
        // with positions counted from 0 again.
        for (std::size_t k = 0; k < g.phrases.size(); ++k) {
            if (!next_is(group_ids[gi], std::nullopt, g.phrases[k], k)) return false;
        }
    }
    return !st.step();
}

// The comparison's snapshot ends when that function returns, before the rebuild begins its own
// transaction.
bool refresh_builtin_palette(db::Connection& conn, const StarterPalette& content) {
    if (holds_builtin_palette(conn, content)) return false;
    rebuild_builtin_palette(conn, content);
    return true;
}

void rebuild_builtin_palette(db::Connection& conn, const StarterPalette& content) {
    // Must be filled before the deletes, which remove the rows that hold the switches.
    std::map<std::string, bool> switches;
    {
        db::Statement st(conn, "SELECT name, is_active FROM palettes WHERE is_system = 1");
        while (st.step()) {
            switches[st.text(0)] = st.int64(1) != 0;  // a later row of the same name wins
        }
    }
    db::Transaction tx(conn);
    // Deletion runs from entries up to palettes because each subquery finds its rows through the
    // parents: with the groups gone first, it would select nothing. Palettes with is_system = 0
    // are not matched by these statements.
    db::execute(conn,
                "DELETE FROM word_entries WHERE group_id IN (SELECT g.id FROM word_groups g JOIN palettes p ON "
                "g.palette_id = p.id WHERE p.is_system = 1)");
    db::execute(conn,
                "DELETE FROM word_sections WHERE group_id IN (SELECT g.id FROM word_groups g JOIN palettes p ON "
                "g.palette_id = p.id WHERE p.is_system = 1)");
    db::execute(conn, "DELETE FROM word_groups WHERE palette_id IN (SELECT id FROM palettes WHERE is_system = 1)");
    db::execute(conn, "DELETE FROM palettes WHERE is_system = 1");
    seed_starter_data(conn, content);
    // Seeding inserts the palette switched on, so the saved value is written afterwards. If the
    // content's name has changed, the old name matches no row and the new palette stays on.
    for (const auto& [name, active] : switches) {
        db::execute(conn, "UPDATE palettes SET is_active = ?1 WHERE is_system = 1 AND name = ?2", active ? 1 : 0, name);
    }
    tx.commit();
}

db::Connection init_palette_db(const std::string& path) {
    try {
        return open_and_refresh(path);
    } catch (const db::DbError& e) {
        // Other failures, such as a locked or unwritable file, say nothing about the contents, so
        // the file is left in place and the error passes on.
        if (!is_damage(e.code)) {
            throw;
        }
        std::string aside;
        try {
            aside = move_aside(path);
        } catch (const std::filesystem::filesystem_error&) {
            // A bare `throw;` here would rethrow the filesystem error; naming `e` sends the
            // original database error to the caller.
            throw e;  // the file stays where it is; start-up reports the damage itself
        }
        log::warn(kLogTarget, "[palettes] " + path + " could not be read (" + e.what() + "); moved to " + aside +
                                  " and a new palette store made");
        // Runs outside the try block, so a failure of this second attempt goes to the caller and
        // no further move is made.
        return open_and_refresh(path);
    }
}

}  // namespace tlw::palettes
