#include "palettes/palette_db.hpp"

#include "base/errors.hpp"

namespace tlw::palettes {
namespace {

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

}  // namespace

db::Connection init_palette_db(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    db::Connection conn(raw);
    if (rc != SQLITE_OK) {
        throw Error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    if (sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw Error(sqlite3_errmsg(raw));
    }
    return conn;
}

}  // namespace tlw::palettes
