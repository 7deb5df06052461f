#include "db/schema.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/log.hpp"
#include "text_utils/ascii.hpp"

namespace tlw::db {
namespace {

// Each CREATE is written on one line with ", " between columns: ALTER TABLE ADD COLUMN appends
// ", <declaration>" the same way, so a new file's stored schema reads exactly like the full
// declarations.

constexpr const char* kCoreTables =
    "CREATE TABLE IF NOT EXISTS chapters (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
    "content BLOB NOT NULL DEFAULT x'', sort_order INTEGER NOT NULL, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE IF NOT EXISTS entities (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "entity_type TEXT NOT NULL, description TEXT DEFAULT '', color TEXT DEFAULT '', visible INTEGER NOT NULL DEFAULT "
    "1, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE IF NOT EXISTS aliases (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE, alias TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS entity_fields (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE, field_name TEXT NOT NULL, "
    "field_value TEXT DEFAULT '');\n"
    "CREATE TABLE IF NOT EXISTS ignored_words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT NOT NULL UNIQUE);\n"
    "CREATE TABLE IF NOT EXISTS entity_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE, chapter_id INTEGER, "
    "y_start BLOB NOT NULL, y_end BLOB NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_entity_notes_entity ON entity_notes(entity_id);\n"
    "CREATE TABLE IF NOT EXISTS entity_free_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE, text TEXT NOT NULL DEFAULT '', "
    "sort_order INTEGER NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_entity_free_notes_entity ON entity_free_notes(entity_id);\n"
    "CREATE TABLE IF NOT EXISTS writing_activity (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "timestamp TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')), chapter_id INTEGER, "
    "chapter_words INTEGER NOT NULL DEFAULT 0, manuscript_words INTEGER NOT NULL DEFAULT 0, "
    "words_delta INTEGER NOT NULL DEFAULT 0);\n"
    "CREATE INDEX IF NOT EXISTS idx_writing_activity_ts ON writing_activity(timestamp);\n"
    "CREATE TABLE IF NOT EXISTS daily_stats (date TEXT PRIMARY KEY, words_added INTEGER NOT NULL DEFAULT 0, "
    "words_deleted INTEGER NOT NULL DEFAULT 0, net_words INTEGER NOT NULL DEFAULT 0, "
    "active_minutes INTEGER NOT NULL DEFAULT 0, chapters_touched TEXT NOT NULL DEFAULT '[]');\n"
    "CREATE TABLE IF NOT EXISTS writing_settings (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "daily_goal INTEGER NOT NULL DEFAULT 1000, session_gap_minutes INTEGER NOT NULL DEFAULT 30);\n"
    "INSERT OR IGNORE INTO writing_settings (id) VALUES (1);\n"
    "CREATE INDEX IF NOT EXISTS idx_aliases_entity ON aliases(entity_id);";

constexpr const char* kEntityPhotos =
    "CREATE TABLE IF NOT EXISTS entity_photos (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE, image_id INTEGER NOT NULL, "
    "caption TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_entity_photos_entity ON entity_photos(entity_id);";

constexpr const char* kCustomWords =
    "CREATE TABLE IF NOT EXISTS custom_words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT NOT NULL UNIQUE, "
    "source TEXT NOT NULL DEFAULT 'user');";

constexpr const char* kComments =
    "CREATE TABLE IF NOT EXISTS comments (id INTEGER PRIMARY KEY AUTOINCREMENT, chapter_id INTEGER NOT NULL, "
    "note_text TEXT NOT NULL DEFAULT '', created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_comments_chapter ON comments(chapter_id);";

constexpr const char* kStateMarkers =
    "CREATE TABLE IF NOT EXISTS state_markers (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE, chapter_id INTEGER NOT NULL, "
    "note TEXT NOT NULL DEFAULT '', created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_state_markers_entity ON state_markers(entity_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_state_markers_chapter ON state_markers(chapter_id);\n"
    "CREATE TABLE IF NOT EXISTS state_marker_values (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "marker_id INTEGER NOT NULL REFERENCES state_markers(id) ON DELETE CASCADE, "
    "value_type TEXT NOT NULL DEFAULT 'fact', fact_key TEXT NOT NULL DEFAULT '', fact_value TEXT NOT NULL DEFAULT '', "
    "ref_entity_id INTEGER REFERENCES entities(id) ON DELETE SET NULL, ref_active INTEGER NOT NULL DEFAULT 1);\n"
    "CREATE INDEX IF NOT EXISTS idx_state_marker_values_marker ON state_marker_values(marker_id);";

constexpr const char* kTimeSectionOrder =
    "CREATE TABLE IF NOT EXISTS time_section_order (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "chapter_id INTEGER NOT NULL, section_index INTEGER NOT NULL DEFAULT 0, label TEXT NOT NULL DEFAULT '', "
    "story_order INTEGER NOT NULL DEFAULT 0, UNIQUE(chapter_id, section_index));";

constexpr const char* kSprints =
    "CREATE TABLE IF NOT EXISTS sprints (id INTEGER PRIMARY KEY AUTOINCREMENT, created_at INTEGER NOT NULL, "
    "started_at INTEGER, completed_at INTEGER, target_minutes INTEGER NOT NULL, target_words INTEGER, "
    "actual_seconds INTEGER NOT NULL DEFAULT 0, paused_seconds INTEGER NOT NULL DEFAULT 0, "
    "words_written INTEGER NOT NULL DEFAULT 0, pace_samples TEXT NOT NULL DEFAULT '{}', "
    "chapter_breakdown TEXT NOT NULL DEFAULT '[]', status TEXT NOT NULL DEFAULT 'pending');\n"
    "CREATE INDEX IF NOT EXISTS idx_sprints_created ON sprints(created_at DESC);";

constexpr const char* kProjectSettings =
    "CREATE TABLE IF NOT EXISTS project_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '');";

constexpr const char* kPlanningNotes =
    "CREATE TABLE IF NOT EXISTS chapter_planning_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "chapter_id INTEGER NOT NULL REFERENCES chapters(id) ON DELETE CASCADE, title TEXT NOT NULL DEFAULT '', "
    "description TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_chapter_planning_notes_chapter ON chapter_planning_notes(chapter_id);";

constexpr const char* kKanbanColumns =
    "CREATE TABLE IF NOT EXISTS kanban_columns (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL DEFAULT '', "
    "sort_order INTEGER NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);";

constexpr const char* kKanbanCards =
    "CREATE TABLE IF NOT EXISTS kanban_cards (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "column_id INTEGER NOT NULL REFERENCES kanban_columns(id) ON DELETE CASCADE, title TEXT NOT NULL DEFAULT '', "
    "description TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_kanban_cards_column ON kanban_cards(column_id);";

constexpr const char* kBoards =
    "CREATE TABLE IF NOT EXISTS flowcharts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT "
    "'Untitled', "
    "data TEXT NOT NULL DEFAULT '{\"nodes\":[],\"edges\":[],\"viewport\":{\"x\":0,\"y\":0,\"zoom\":1}}', "
    "sort_order INTEGER NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE IF NOT EXISTS family_trees (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT "
    "'Untitled', "
    "data TEXT NOT NULL DEFAULT '{\"nodes\":[],\"edges\":[],\"viewport\":{\"x\":0,\"y\":0,\"zoom\":1}}', "
    "sort_order INTEGER NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);";

constexpr const char* kLegacyTables =
    "DROP TABLE IF EXISTS semantic_embeddings;\n"
    "DROP TABLE IF EXISTS semantic_index_status;";

constexpr const char* kFormatTables =
    "CREATE TABLE IF NOT EXISTS format_profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "target_type TEXT NOT NULL DEFAULT 'print', trim_width_in REAL NOT NULL DEFAULT 6.0, "
    "trim_height_in REAL NOT NULL DEFAULT 9.0, margin_top_in REAL NOT NULL DEFAULT 0.875, "
    "margin_bottom_in REAL NOT NULL DEFAULT 0.875, margin_outside_in REAL NOT NULL DEFAULT 0.625, "
    "margin_inside_in REAL NOT NULL DEFAULT 0.875, font_body TEXT NOT NULL DEFAULT 'Liberation Serif', "
    "font_size_pt REAL NOT NULL DEFAULT 11.0, line_spacing REAL NOT NULL DEFAULT 1.4, "
    "sort_order INTEGER NOT NULL DEFAULT 0, chapter_headings_json TEXT NOT NULL DEFAULT '{}', "
    "paragraph_json TEXT NOT NULL DEFAULT '{}', headings_json TEXT NOT NULL DEFAULT '{}', "
    "breaks_json TEXT NOT NULL DEFAULT '{}', print_layout_json TEXT NOT NULL DEFAULT '{}', "
    "typography_json TEXT NOT NULL DEFAULT '{}', header_footer_json TEXT NOT NULL DEFAULT '{}', "
    "trim_json TEXT NOT NULL DEFAULT '{}', created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE IF NOT EXISTS format_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "page_role TEXT NOT NULL DEFAULT 'custom', title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '', "
    "position TEXT NOT NULL DEFAULT 'front', sort_order INTEGER NOT NULL DEFAULT 0, "
    "include_in TEXT NOT NULL DEFAULT 'both', vertical_align TEXT NOT NULL DEFAULT 'top', "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE IF NOT EXISTS format_page_exclusions ("
    "page_id INTEGER NOT NULL REFERENCES format_pages(id) ON DELETE CASCADE, "
    "profile_id INTEGER NOT NULL REFERENCES format_profiles(id) ON DELETE CASCADE, "
    "PRIMARY KEY (page_id, profile_id));\n"
    "CREATE INDEX IF NOT EXISTS idx_format_page_exclusions_profile ON format_page_exclusions(profile_id);";

constexpr const char* kImageBlobs =
    "CREATE TABLE IF NOT EXISTS image_blobs (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL, "
    "mime TEXT NOT NULL, width INTEGER, height INTEGER, byte_size INTEGER NOT NULL, hash TEXT NOT NULL UNIQUE, "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE INDEX IF NOT EXISTS idx_image_blobs_hash ON image_blobs(hash);";

constexpr const char* kBooks =
    "CREATE TABLE IF NOT EXISTS books (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL DEFAULT '', "
    "sort_order INTEGER NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);";

// Runs the statements of one probe as one unit when the column is missing.
void add_when_missing(Connection& conn, std::string_view table, std::string_view column,
                      std::initializer_list<std::string_view> statements) {
    if (has_column(conn, table, column)) {
        return;
    }
    Transaction tx(conn);
    for (auto sql : statements) {
        conn.exec(sql);
    }
    tx.commit();
}

std::string add_column(std::string_view table, std::string_view declaration) {
    return "ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(declaration) + ";";
}

// Turns foreign keys back on however a rebuild ends (the pragma has no effect inside a transaction).
struct ForeignKeysOff {
    Connection& conn;
    explicit ForeignKeysOff(Connection& c) : conn(c) { conn.exec("PRAGMA foreign_keys = OFF;"); }
    ~ForeignKeysOff() { sqlite3_exec(conn.get(), "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr); }
};

// One token of SQL text: a word (keyword or bare identifier), a quoted identifier, a string or number
// literal, or one punctuation character; comments and white space are skipped. `name` is an
// identifier's text without its quotes, in ASCII lower case.
struct SqlToken {
    enum class Kind { Name, Literal, Punct } kind;
    std::size_t begin;
    std::size_t end;
    std::string name;
};

bool word_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The tokens of `sql`; none when a quote or comment is left open (the text is then not understood).
std::optional<std::vector<SqlToken>> sql_tokens(std::string_view sql) {
    std::vector<SqlToken> out;
    std::size_t i = 0;
    while (i < sql.size()) {
        const auto c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            std::size_t eol = sql.find('\n', i);
            i = eol == std::string_view::npos ? sql.size() : eol + 1;
        } else if (sql.substr(i, 2) == "/*") {
            std::size_t close = sql.find("*/", i + 2);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            i = close + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char quote = c == '[' ? ']' : static_cast<char>(c);
            std::string text;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= sql.size()) {
                    return std::nullopt;
                }
                if (sql[j] == quote) {
                    // A doubled quote stands for itself (not inside brackets).
                    if (quote != ']' && j + 1 < sql.size() && sql[j + 1] == quote) {
                        text += quote;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out.push_back(
                {c == '\'' ? SqlToken::Kind::Literal : SqlToken::Kind::Name, i, j + 1, text_utils::ascii_lower(text)});
            i = j + 1;
        } else if (word_char(c)) {
            std::size_t j = i;
            while (j < sql.size() && word_char(static_cast<unsigned char>(sql[j]))) {
                ++j;
            }
            out.push_back({SqlToken::Kind::Name, i, j, text_utils::ascii_lower(sql.substr(i, j - i))});
            i = j;
        } else {
            out.push_back({SqlToken::Kind::Punct, i, i + 1, std::string(1, static_cast<char>(c))});
            ++i;
        }
    }
    return out;
}

bool is_punct(const SqlToken& t, char c) { return t.kind == SqlToken::Kind::Punct && t.name[0] == c; }

// The column list and table options of the stored `CREATE TABLE` text `definition` with every CHECK
// constraint on `entity_type` taken out (a table constraint with its comma, a named one with its
// name), everything else as stored: none when there is no such constraint, or when the text is not
// understood. Only that constraint of older layouts is removed: other constraints, and columns and
// defaults of newer releases, are kept as they are.
std::optional<std::string> entities_body_without_type_check(std::string_view definition) {
    auto tokens = sql_tokens(definition);
    if (!tokens) {
        return std::nullopt;
    }
    const auto& t = *tokens;
    std::size_t open = 0;
    while (open < t.size() && !is_punct(t[open], '(')) {
        ++open;
    }
    if (open == t.size()) {
        return std::nullopt;
    }
    std::vector<std::pair<std::size_t, std::size_t>> cuts;  // byte ranges of `definition`
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        if (is_punct(t[i], '(')) {
            ++depth;
        } else if (is_punct(t[i], ')')) {
            --depth;
        }
        if (depth != 1 || t[i].kind != SqlToken::Kind::Name || t[i].name != "check" || i + 1 >= t.size() ||
            !is_punct(t[i + 1], '(')) {
            continue;
        }
        std::size_t close = i + 1;
        bool on_type = false;
        for (int inner = 0; close < t.size(); ++close) {
            inner += is_punct(t[close], '(') ? 1 : is_punct(t[close], ')') ? -1 : 0;
            on_type = on_type || (t[close].kind == SqlToken::Kind::Name && t[close].name == "entity_type");
            if (inner == 0) {
                break;
            }
        }
        if (close == t.size()) {
            return std::nullopt;
        }
        if (on_type) {
            std::size_t first = i;
            if (first >= 2 && t[first - 2].kind == SqlToken::Kind::Name && t[first - 2].name == "constraint") {
                first -= 2;
            }
            if (is_punct(t[first - 1], ',')) {
                --first;
            }
            cuts.emplace_back(t[first].begin, t[close].end);
        }
        i = close;
    }
    if (cuts.empty()) {
        return std::nullopt;
    }
    std::string body;
    std::size_t from = t[open].begin;
    for (auto [begin, end] : cuts) {
        body.append(definition.substr(from, begin - from));
        from = end;
    }
    body.append(definition.substr(from));
    return body;
}

// The column list and table options of the stored `CREATE TABLE` text `definition` without the
// declaration of `column` and without every table constraint that names it (each with its comma),
// everything else as stored: none when `column` is not declared there, or when the text is not
// understood.
std::optional<std::string> body_without_column(std::string_view definition, std::string_view column) {
    auto tokens = sql_tokens(definition);
    if (!tokens) {
        return std::nullopt;
    }
    const auto& t = *tokens;
    std::size_t open = 0;
    while (open < t.size() && !is_punct(t[open], '(')) {
        ++open;
    }
    // The column definitions and table constraints, as token ranges [first, last).
    std::vector<std::pair<std::size_t, std::size_t>> items;
    std::size_t first = open + 1;
    bool closed = false;
    for (std::size_t i = open, depth = 0; i < t.size() && !closed; ++i) {
        if (is_punct(t[i], '(')) {
            ++depth;
        } else if (is_punct(t[i], ')') && --depth == 0) {
            items.emplace_back(first, i);
            closed = true;
        } else if (is_punct(t[i], ',') && depth == 1) {
            items.emplace_back(first, i);
            first = i + 1;
        }
    }
    if (!closed) {
        return std::nullopt;
    }
    const std::string wanted = text_utils::ascii_lower(column);
    const auto names_column = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (t[i].kind == SqlToken::Kind::Name && t[i].name == wanted) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::pair<std::size_t, std::size_t>> cuts;  // byte ranges of `definition`
    bool declared = false;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto [from, to] = items[k];
        if (from >= to || t[from].kind != SqlToken::Kind::Name) {
            return std::nullopt;
        }
        const auto& head = t[from];
        const bool bare =
            definition[head.begin] != '"' && definition[head.begin] != '`' && definition[head.begin] != '[';
        const bool constraint = bare && (head.name == "constraint" || head.name == "primary" || head.name == "unique" ||
                                         head.name == "check" || head.name == "foreign");
        const bool is_column = !constraint && head.name == wanted;
        declared = declared || is_column;
        if (!is_column && !(constraint && names_column(from, to))) {
            continue;
        }
        if (k > 0) {
            cuts.emplace_back(t[from - 1].begin, t[to - 1].end);  // from the comma before it
        } else if (items.size() > 1) {
            cuts.emplace_back(t[from].begin, t[to + 1].begin);  // through the comma after it
        } else {
            return std::nullopt;  // a table of that column alone
        }
    }
    if (!declared) {
        return std::nullopt;
    }
    std::string body;
    std::size_t from = t[open].begin;
    for (auto [begin, end] : cuts) {
        if (begin < from) {
            return std::nullopt;  // two cuts meet: the first two items both go
        }
        body.append(definition.substr(from, begin - from));
        from = end;
    }
    body.append(definition.substr(from));
    return body;
}

// A table as the file stores it: its name as declared (SQLite compares table names without regard
// to ASCII case, so the file may spell one of ours differently) and its definition.
struct StoredTable {
    std::string name;
    std::string sql;
};

// None when the file has no such table, or when it cannot be read (the upgrade's first statement
// then says why).
std::optional<StoredTable> stored_table(Connection& conn, std::string_view name) {
    try {
        Statement st(conn, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        st.bind(1, name);
        if (st.step() && !st.is_null(1)) {
            return StoredTable{st.text(0), st.text(1)};
        }
    } catch (const DbError&) {
    }
    return std::nullopt;
}

std::string quoted_name(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// A name for the table being built that no table, index, view or trigger of the file has: a table
// left by an interrupted upgrade of an older release, or one of the author's own, keeps its rows.
std::string free_working_name(Connection& conn, const std::string& table) {
    Statement st(conn, "SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE");
    for (int n = 1;; ++n) {
        std::string candidate = table + "_new" + (n == 1 ? std::string() : "_" + std::to_string(n));
        st.reset();
        st.bind(1, candidate);
        if (!st.step()) {
            return candidate;
        }
    }
}

// Rows of other tables whose foreign key points at `table` and finds no row there; none when the
// file's foreign keys cannot be checked (one names a parent column that is not a key).
std::optional<std::int64_t> broken_references_to(Connection& conn, std::string_view table) {
    try {
        return query_int64(conn, "SELECT COUNT(*) FROM pragma_foreign_key_check WHERE parent = ?1 COLLATE NOCASE",
                           table);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// A table rename that leaves views and triggers as written: while the table is being replaced, the
// ones of other tables that name it would stop a checked rename; once the new table has the old
// name, they name it again.
struct UncheckedRename {
    Connection& conn;
    explicit UncheckedRename(Connection& c) : conn(c) { conn.exec("PRAGMA legacy_alter_table = ON;"); }
    ~UncheckedRename() { sqlite3_exec(conn.get(), "PRAGMA legacy_alter_table = OFF;", nullptr, nullptr, nullptr); }
};

// How one table of an older layout is made again.
struct Rebuild {
    StoredTable table;
    std::string body;                            // the new column list and table options
    std::string rows = {};                       // what selects the rows kept, after "FROM <table>"; empty: every row
    std::optional<std::int64_t> parameter = {};  // bound as ?1 in `rows`
    std::string dropped_column = {};             // indexes and triggers that name it are not made again
};

// Makes `r.table` again under its own name from `r.body`, keeping its rows (all, or those `r.rows`
// selects) with every column the new definition has, its indexes and triggers (those attached to it
// under any spelling of its name), the views over it, and its AUTOINCREMENT counter, which never goes
// back. Runs inside the upgrade's transaction with foreign keys off: dropping the old table would
// otherwise delete every row of other tables that refers to it; ids stay, so those rows still find
// theirs. A rebuild that would leave a reference without its row fails, and the open with it.
void rebuild_table(Connection& conn, const Rebuild& r) {
    const std::string& name = r.table.name;
    if (query_int64(conn, "PRAGMA foreign_keys") != 0) {
        throw DbError("the upgrade of " + name + " needs foreign keys off", 0);
    }
    const std::string working = free_working_name(conn, name);
    std::vector<std::string> dependents;
    {
        Statement st(conn,
                     "SELECT name, sql FROM sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE AND type IN ('index', "
                     "'trigger') AND sql IS NOT NULL ORDER BY type, name");
        st.bind(1, name);
        while (st.step()) {
            std::string sql = st.text(1);
            const auto tokens = sql_tokens(sql);
            const bool names_dropped =
                !r.dropped_column.empty() && tokens &&
                std::any_of(tokens->begin(), tokens->end(), [&](const SqlToken& t) {
                    return t.kind == SqlToken::Kind::Name && t.name == text_utils::ascii_lower(r.dropped_column);
                });
            if (names_dropped) {
                log(LogLevel::Info, "tlw::db::schema",
                    "[migration] " + name + ": " + st.text(0) + " names " + r.dropped_column + " and goes with it");
                continue;
            }
            dependents.push_back(std::move(sql));
        }
    }
    std::optional<std::int64_t> counter;  // none without AUTOINCREMENT (no sqlite_sequence row or table)
    try {
        Statement st(conn, "SELECT seq FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE");
        st.bind(1, name);
        if (st.step() && !st.is_null(0)) {
            counter = st.int64(0);
        }
    } catch (const DbError&) {
        counter.reset();
    }
    const std::optional<std::int64_t> broken_before = broken_references_to(conn, name);

    conn.exec("CREATE TABLE " + quoted_name(working) + " " + r.body);
    std::string list;
    {
        // Generated columns (hidden 2 and 3) are computed, not copied.
        Statement st(conn, "SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 0 ORDER BY cid");
        st.bind(1, working);
        while (st.step()) {
            list += (list.empty() ? "" : ", ") + quoted_name(st.text(0));
        }
    }
    Statement copy(conn, "INSERT INTO " + quoted_name(working) + " (" + list + ") SELECT " + list + " FROM " +
                             quoted_name(name) + (r.rows.empty() ? "" : " " + r.rows));
    if (r.parameter) {
        copy.bind(1, *r.parameter);
    }
    copy.run();
    conn.exec("DROP TABLE " + quoted_name(name) + ";");
    {
        UncheckedRename unchecked(conn);
        conn.exec("ALTER TABLE " + quoted_name(working) + " RENAME TO " + quoted_name(name) + ";");
    }
    for (const auto& sql : dependents) {
        conn.exec(sql);
    }
    if (counter &&
        execute(conn, "UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2", *counter, name) == 0) {
        execute(conn, "INSERT INTO sqlite_sequence (name, seq) VALUES (?2, ?1)", *counter, name);
    }
    const std::optional<std::int64_t> broken_after = broken_before ? broken_references_to(conn, name) : std::nullopt;
    if (broken_after && *broken_after > *broken_before) {
        const std::int64_t n = *broken_after - *broken_before;
        throw DbError("the upgrade of " + name + " would drop rows that other tables refer to (" + std::to_string(n) +
                          (n == 1 ? " reference" : " references") + "); the file is left as it was",
                      0);
    }
}

[[noreturn]] void throw_not_understood(std::string_view table) {
    throw DbError("the layout of " + std::string(table) + " is not understood; the file is left as it was", 0);
}

// True when `entities` carries the type check of an older layout.
bool entities_have_type_check(Connection& conn) {
    const auto entities = stored_table(conn, "entities");
    return entities && entities_body_without_type_check(entities->sql);
}

// The definition is read again here: the columns added since the check was found are kept too.
void remove_entities_check(Connection& conn) {
    log(LogLevel::Info, "tlw::db::schema", "[migration] entities: removing entity_type CHECK constraint");
    const auto entities = stored_table(conn, "entities");
    const auto body = entities ? entities_body_without_type_check(entities->sql) : std::nullopt;
    if (!body) {
        throw_not_understood("entities");
    }
    rebuild_table(conn, Rebuild{*entities, *body});
}

// Pages once belonged to one format profile each, which an older layout declared as a required
// `profile_id`; they are now shared by the profiles of their book, so the first profile's pages are
// kept and the other profiles' copies go. A nullable `profile_id` is not that layout and stays.
bool format_pages_have_required_profile(Connection& conn) {
    try {
        Statement st(conn,
                     "SELECT \"notnull\" FROM pragma_table_info('format_pages') WHERE name = 'profile_id' COLLATE "
                     "NOCASE");
        return st.step() && st.int64(0) != 0;
    } catch (const DbError&) {
        return false;
    }
}

void drop_format_pages_profile(Connection& conn) {
    log(LogLevel::Info, "tlw::db::schema", "[migration] format_pages: dropping profile_id column, deduplicating");
    const auto pages = stored_table(conn, "format_pages");
    const auto body = pages ? body_without_column(pages->sql, "profile_id") : std::nullopt;
    if (!body) {
        throw_not_understood("format_pages");
    }
    std::optional<std::int64_t> first_profile;
    try {
        Statement st(conn, "SELECT id FROM format_profiles ORDER BY sort_order ASC, id ASC LIMIT 1");
        if (st.step()) {
            first_profile = st.int64(0);
        }
    } catch (const DbError&) {
        first_profile.reset();
    }
    rebuild_table(
        conn, Rebuild{*pages, *body, first_profile ? "WHERE profile_id = ?1" : "WHERE 0", first_profile, "profile_id"});
}

void create_core_tables(Connection& conn);
void upgrade_after_entities(Connection& conn, bool pages_have_profile);

}  // namespace

bool has_column(Connection& conn, std::string_view table, std::string_view column) {
    std::string sql = "SELECT " + std::string(column) + " FROM " + std::string(table) + " LIMIT 0";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(conn.get(), sql.c_str(), -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

void init_schema(Connection& conn, const std::function<void()>& then) {
    // Every step runs in one transaction, so an open that fails at any step leaves the file as it
    // was. A table rebuild needs foreign keys off, which a pragma sets only outside a transaction: a
    // file that needs one is upgraded with them off throughout.
    const bool entities_check = entities_have_type_check(conn);
    const bool pages_profile = format_pages_have_required_profile(conn);
    std::optional<ForeignKeysOff> off;
    if (entities_check || pages_profile) {
        off.emplace(conn);
    } else {
        conn.exec("PRAGMA foreign_keys = ON;");
    }
    Transaction tx(conn);
    create_core_tables(conn);
    if (entities_check) {
        remove_entities_check(conn);
    }
    upgrade_after_entities(conn, pages_profile);
    if (then) {
        then();
    }
    tx.commit();
}

namespace {

void create_core_tables(Connection& conn) {
    // 1. The oldest tables and the settings row.
    conn.exec(kCoreTables);

    // 2. Later columns of entities.
    add_when_missing(conn, "entities", "color", {add_column("entities", "color TEXT DEFAULT ''")});
    add_when_missing(conn, "entities", "visible", {add_column("entities", "visible INTEGER NOT NULL DEFAULT 1")});
    add_when_missing(conn, "entities", "subtitle", {add_column("entities", "subtitle TEXT NOT NULL DEFAULT ''")});
    add_when_missing(conn, "entities", "primary_photo_id", {add_column("entities", "primary_photo_id INTEGER")});
    add_when_missing(
        conn, "entities", "sort_order",
        {add_column("entities", "sort_order INTEGER NOT NULL DEFAULT 0"),
         "UPDATE entities SET sort_order = (SELECT COUNT(*) FROM entities e2 WHERE e2.name < entities.name);"});
    add_when_missing(conn, "entities", "age", {add_column("entities", "age TEXT NOT NULL DEFAULT ''")});
}

// Step 3 is `remove_entities_check`; steps 4 to 19 follow. `pages_have_profile`: the format pages
// are of the older layout with a required `profile_id`, rebuilt in step 14.
void upgrade_after_entities(Connection& conn, bool pages_have_profile) {
    // 4.
    add_when_missing(conn, "entities", "custom_fields",
                     {add_column("entities", "custom_fields TEXT NOT NULL DEFAULT '{}'")});

    // 5.
    for (const char* batch : {kEntityPhotos, kCustomWords, kComments, kStateMarkers, kTimeSectionOrder, kSprints}) {
        conn.exec(batch);
    }

    // 6. Later columns of chapters.
    add_when_missing(conn, "chapters", "deleted", {add_column("chapters", "deleted INTEGER NOT NULL DEFAULT 0")});
    add_when_missing(conn, "chapters", "subtitle", {add_column("chapters", "subtitle TEXT NOT NULL DEFAULT ''")});
    add_when_missing(conn, "chapters", "chapter_image_id", {add_column("chapters", "chapter_image_id INTEGER")});
    add_when_missing(conn, "chapters", "status", {add_column("chapters", "status TEXT NOT NULL DEFAULT 'Outline'")});
    add_when_missing(conn, "chapters", "synopsis", {add_column("chapters", "synopsis TEXT NOT NULL DEFAULT ''")});
    add_when_missing(conn, "chapters", "word_count_target", {add_column("chapters", "word_count_target INTEGER")});
    add_when_missing(conn, "chapters", "exclude_from_numbering",
                     {add_column("chapters", "exclude_from_numbering INTEGER NOT NULL DEFAULT 0"),
                      add_column("chapters", "use_title_as_number INTEGER NOT NULL DEFAULT 0")});
    add_when_missing(conn, "chapters", "version_of",
                     {add_column("chapters", "version_of INTEGER"), add_column("chapters", "version_label TEXT"),
                      "CREATE INDEX IF NOT EXISTS idx_chapters_version_of ON chapters(version_of);"});
    add_when_missing(conn, "chapters", "version_seq", {add_column("chapters", "version_seq INTEGER")});

    // 7. Version numbers are put in order family by family where they are used (db/version_seqs).

    // 8.
    add_when_missing(conn, "daily_stats", "words_typed",
                     {add_column("daily_stats", "words_typed INTEGER NOT NULL DEFAULT 0")});
    add_when_missing(conn, "writing_settings", "backup_interval_minutes",
                     {add_column("writing_settings", "backup_interval_minutes INTEGER NOT NULL DEFAULT 60"),
                      add_column("writing_settings", "last_backup_at TEXT NOT NULL DEFAULT ''")});
    add_when_missing(conn, "entity_free_notes", "title",
                     {add_column("entity_free_notes", "title TEXT NOT NULL DEFAULT ''")});

    // 9.
    for (const char* batch : {kProjectSettings, kPlanningNotes, kKanbanColumns, kKanbanCards}) {
        conn.exec(batch);
    }

    // 10.
    for (const char* table : {"kanban_cards", "chapter_planning_notes", "entity_free_notes"}) {
        add_when_missing(conn, table, "status", {add_column(table, "status TEXT NOT NULL DEFAULT ''")});
    }

    // 11, 12, 13.
    conn.exec(kBoards);
    conn.exec(kLegacyTables);
    conn.exec(kFormatTables);

    // 14. Rebuild 2.
    if (pages_have_profile) {
        drop_format_pages_profile(conn);
    }

    // 15.
    add_when_missing(conn, "format_pages", "vertical_align",
                     {add_column("format_pages", "vertical_align TEXT NOT NULL DEFAULT 'top'")});
    add_when_missing(conn, "format_pages", "ebook_metadata_tag",
                     {add_column("format_pages", "ebook_metadata_tag TEXT NOT NULL DEFAULT ''"),
                      "UPDATE format_pages SET ebook_metadata_tag = page_role WHERE page_role != 'custom'",
                      "UPDATE format_pages SET page_role = 'free-form' WHERE page_role != 'toc'"});

    // 16.
    for (const char* column : {"chapter_headings_json", "paragraph_json", "headings_json", "breaks_json",
                               "print_layout_json", "typography_json", "header_footer_json", "trim_json"}) {
        add_when_missing(conn, "format_profiles", column,
                         {add_column("format_profiles", std::string(column) + " TEXT NOT NULL DEFAULT '{}'")});
    }

    // 17.
    conn.exec(kImageBlobs);
    add_when_missing(conn, "image_blobs", "preview_data",
                     {add_column("image_blobs", "preview_data BLOB"), add_column("image_blobs", "preview_mime TEXT")});

    // 18, 19.
    conn.exec(kBooks);
    add_when_missing(conn, "chapters", "book_id",
                     {add_column("chapters", "book_id INTEGER"),
                      "CREATE INDEX IF NOT EXISTS idx_chapters_book ON chapters(book_id);"});
    add_when_missing(conn, "format_profiles", "book_id",
                     {add_column("format_profiles", "book_id INTEGER"),
                      "CREATE INDEX IF NOT EXISTS idx_format_profiles_book ON format_profiles(book_id);"});
    add_when_missing(conn, "format_pages", "book_id",
                     {add_column("format_pages", "book_id INTEGER"),
                      "CREATE INDEX IF NOT EXISTS idx_format_pages_book ON format_pages(book_id);"});
}

}  // namespace
}  // namespace tlw::db
