// The project schema: a new file against the reference written out in tests/db/reference_schema.sql,
// upgrades of the committed legacy layouts (tests/fixtures/legacy/*.sql, built with the sqlite3 tool)
// to the same schema with their data moved, second opens that change nothing, and interrupted or
// failing rebuilds that do not leave the file unopenable.
#include <gtest/gtest.h>

#include "db/project_files.hpp"
#include "db/schema.hpp"
#include "support.hpp"
#include "support/expect_error.hpp"

namespace tlw::db {
namespace {

using testing::build_with_sqlite;
using testing::describe_schema;
using testing::LogCapture;
using testing::source_file;
using testing::sqlite_lines;
using testing::TempDir;

using Lines = std::vector<std::string>;

// Builds the expected schema with the sqlite3 tool from the written reference, so the code under
// test has no part in what it is compared with.
std::string reference_db(const TempDir& dir) {
    std::string path = dir.file("reference.db");
    build_with_sqlite(path, source_file("tests/db/reference_schema.sql"));
    return path;
}

// The file is named after its fixture, which matters later: a layout without a usable title gives
// its first book the file's stem, such as "oldest" or "pre_books".
std::string legacy(const TempDir& dir, const std::string& fixture) {
    std::string path = dir.file(fixture + ".tlw");
    build_with_sqlite(path, source_file("tests/fixtures/legacy/" + fixture + ".sql"));
    return path;
}

// Opening a project is what runs the upgrade. The connection closes on return, so the sqlite3 tool
// then reads a finished file that nobody holds open.
void open_once(const std::string& path) { Connection conn = open_project_file(path); }

// Gives the schema and all rows as SQL text, so two equal dumps mean that an open in between
// changed neither.
std::string dump(const std::string& path) { return testing::shell("sqlite3 '" + path + "' .dump"); }

// A new file must agree with the reference in the two strict modes. Upgraded files are compared in
// the "unordered" mode further down, since SQLite puts a column added to an existing table at its
// end.
TEST(Schema, NewFileMatchesTheReferenceExactly) {
    TempDir dir;
    std::string ref = reference_db(dir);
    std::string path = dir.file("Harbour.tlw");
    open_once(path);
    for (const char* mode : {"ordered", "text"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(describe_schema(path, mode), describe_schema(ref, mode));
    }
    // A new project already has one book, titled after the file's stem, and the setting below
    // makes that book the active one.
    EXPECT_EQ(sqlite_lines(path, "SELECT id, title, sort_order FROM books"), Lines{"1|Harbour|0"});
    EXPECT_EQ(sqlite_lines(path, "SELECT key, value FROM project_settings"), Lines{"active_book_id|1"});
    // The tool separates columns with a bar, so the bar at the end means that the last column is
    // empty or NULL.
    EXPECT_EQ(sqlite_lines(path, "SELECT * FROM writing_settings"), Lines{"1|1000|30|60|"});
    EXPECT_EQ(sqlite_lines(path, "PRAGMA integrity_check"), Lines{"ok"});
}

// Deletes one entity and one chapter and counts what is left, to show which references cascade,
// which are set to null and which are not foreign keys at all.
TEST(Schema, ForeignKeysAndTheSettingsRowAreEnforced) {
    TempDir dir;
    Connection conn = open_project_file(dir.file("p.tlw"));
    // Markers 5 and 6 name chapter 3 before it is inserted. That works because
    // state_markers.chapter_id is not an enforced foreign key. The two value rows refer to each
    // other's entities, so deleting entity 1 tests both rules at once.
    conn.exec(
        "INSERT INTO entities (id, name, entity_type) VALUES (1, 'Mara', 'character'), (2, 'Port', 'place');"
        "INSERT INTO aliases (entity_id, alias) VALUES (1, 'cap');"
        "INSERT INTO state_markers (id, entity_id, chapter_id) VALUES (5, 1, 3), (6, 2, 3);"
        "INSERT INTO state_marker_values (marker_id, ref_entity_id) VALUES (5, 2), (6, 1);"
        "INSERT INTO chapters (id, title, sort_order) VALUES (3, 'c', 0);"
        "INSERT INTO chapter_planning_notes (chapter_id) VALUES (3);"
        "INSERT INTO comments (chapter_id) VALUES (3);");
    // Deleting entity 1 takes its alias and marker 5, and with marker 5 that marker's value row.
    // Marker 6 belongs to entity 2 and stays, though the chapter it names is deleted too.
    conn.exec("DELETE FROM entities WHERE id = 1; DELETE FROM chapters WHERE id = 3;");
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM aliases"), 0);
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM state_markers"), 1);
    // Marker 6's value is the row that should be left. If the cascade from marker 5 failed, a row
    // for marker 5 could turn up here instead.
    Statement values(conn, "SELECT marker_id, ref_entity_id FROM state_marker_values");
    values.step_one();
    EXPECT_EQ(values.int64(0), 6);
    EXPECT_EQ(values.opt_int64(1), std::nullopt);  // set null, not cascaded
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM chapter_planning_notes"), 0);
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM comments"), 1);  // no foreign key
    // The CHECK on the id keeps this table to a single row, so code that reads the settings need
    // not choose between rows.
    EXPECT_ERROR_TEXT(conn.exec("INSERT INTO writing_settings (id) VALUES (2)"), "CHECK constraint failed: id = 1")
        << "a second settings row";
}

// Runs the same checks on each legacy fixture: the upgraded schema equals the reference, the file
// is sound, and a second open finds nothing left to do.
TEST(Schema, LegacyLayoutsUpgradeToTheSameSchemaAndASecondOpenChangesNothing) {
    for (const char* fixture : {"oldest", "entities_check", "format_pages_profile", "pre_books"}) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        std::string ref = reference_db(dir);
        std::string path = legacy(dir, fixture);
        open_once(path);
        EXPECT_EQ(describe_schema(path, "unordered"), describe_schema(ref, "unordered"));
        EXPECT_EQ(sqlite_lines(path, "PRAGMA integrity_check"), Lines{"ok"});
        EXPECT_EQ(sqlite_lines(path, "PRAGMA foreign_key_check"), Lines{});
        std::string after_first = dump(path);
        // The capture starts after the first open, so the migration messages of that open are not
        // counted against the second.
        LogCapture log;
        open_once(path);
        EXPECT_EQ(dump(path), after_first);
        EXPECT_EQ(log.lines(), Lines{});
    }
}

// Looks at the values that the upgrade gives to rows from before the columns existed, and at the
// stored values it must not replace with defaults.
TEST(Schema, OldestLayoutGetsItsColumnsDefaultsAndFirstBook) {
    TempDir dir;
    std::string path = legacy(dir, "oldest");
    open_once(path);
    // Entities numbered by name from 0; equal names share a number.
    EXPECT_EQ(sqlite_lines(path, "SELECT id, sort_order, visible, color, custom_fields FROM entities ORDER BY id"),
              (Lines{"1|1|1||{}", "2|0|1||{}", "3|1|1||{}"}));
    // hex() makes the blobs comparable as text. Rows 1 and 3 keep their bytes, and all three
    // chapters end up in book 1 with no version number.
    EXPECT_EQ(sqlite_lines(path, "SELECT id, deleted, status, version_seq, book_id, hex(content) FROM chapters"),
              (Lines{"1|0|Outline||1|0102", "2|0|Outline||1|", "3|0|Outline||1|03"}));
    EXPECT_EQ(sqlite_lines(path, "SELECT title FROM books"), Lines{"oldest"});
    // The stored 750 survives; a new project has 1000 in this place.
    EXPECT_EQ(sqlite_lines(path, "SELECT * FROM writing_settings"), Lines{"1|750|30|60|"});
    EXPECT_EQ(sqlite_lines(path, "SELECT date, net_words, words_typed FROM daily_stats"), Lines{"2024-05-01|100|0"});
}

TEST(Schema, EntitiesCheckIsRemovedOnceKeepingIdsAndDependentRows) {
    TempDir dir;
    std::string path = legacy(dir, "entities_check");
    {
        // The capture lives for the first open alone, and the whole list is compared, so an
        // unexpected second message would fail the test too.
        LogCapture log;
        open_once(path);
        EXPECT_EQ(log.lines(), Lines{"INFO [migration] entities: removing entity_type CHECK constraint"});
    }
    // instr gives 0 when the text is not found, so the stored definition no longer holds a CHECK
    // of any kind.
    EXPECT_EQ(sqlite_lines(path, "SELECT instr(sql, 'CHECK') FROM sqlite_master WHERE name = 'entities'"), Lines{"0"});
    EXPECT_EQ(sqlite_lines(path, "SELECT id, name, entity_type, color, sort_order, age, custom_fields FROM entities"),
              (Lines{"7|Mara|character|#aa0000|1|34|{}", "12|Port Elen|place||0||{}"}));
    // With foreign keys enforced, SQLite deletes a table's rows before it drops the table, and
    // dependent rows would go with them. These counts, and the reference that still names entity
    // 12, show that replacing the table did not set that off.
    EXPECT_EQ(sqlite_lines(path,
                           "SELECT (SELECT COUNT(*) FROM aliases WHERE entity_id = 7), "
                           "(SELECT COUNT(*) FROM entity_fields WHERE entity_id = 7), "
                           "(SELECT COUNT(*) FROM entity_notes WHERE entity_id = 12), "
                           "(SELECT COUNT(*) FROM entity_free_notes WHERE entity_id = 7), "
                           "(SELECT COUNT(*) FROM entity_photos WHERE entity_id = 12), "
                           "(SELECT ref_entity_id FROM state_marker_values WHERE marker_id = 1)"),
              Lines{"1|1|1|1|1|12"});
    // A type outside the old list is now accepted.
    Connection conn = open_project_file(path);
    // No expectation is needed: if the old list of types were still enforced, execute would throw
    // and fail the test.
    execute(conn, "INSERT INTO entities (name, entity_type) VALUES ('Compass', 'other')");
}

// In the old layout each profile had its own pages. The upgrade keeps one profile's set, attaches
// it to the book and leaves the profiles themselves in place.
TEST(Schema, FormatPagesKeepOnlyTheFirstProfilesPagesWithNewRolesAndTags) {
    TempDir dir;
    std::string path = legacy(dir, "format_pages_profile");
    {
        LogCapture log;
        open_once(path);
        EXPECT_EQ(log.lines(), Lines{"INFO [migration] format_pages: dropping profile_id column, deduplicating"});
    }
    // The role toc stays and also becomes the tag. The old title page turns into a free-form page,
    // and its former role lives on in the tag "title". The epigraph is free-form with an empty
    // tag.
    EXPECT_EQ(sqlite_lines(path,
                           "SELECT id, page_role, title, vertical_align, ebook_metadata_tag, book_id "
                           "FROM format_pages ORDER BY id"),
              (Lines{"1|toc|Contents|top|toc|1", "2|free-form|Epigraph|top||1", "3|free-form|Title page|top|title|1"}));
    EXPECT_EQ(
        sqlite_lines(path, "SELECT id, chapter_headings_json, trim_json, book_id FROM format_profiles ORDER BY id"),
        (Lines{"3|{}|{}|1", "7|{\"size\":14}|{}|1"}));
    // The pattern covers tables and indexes alike, so nothing whose name starts with "semantic"
    // may be left in the file.
    EXPECT_EQ(sqlite_lines(path, "SELECT name FROM sqlite_master WHERE name LIKE 'semantic%'"), Lines{});
}

TEST(Schema, RebuildWithoutProfilesLeavesNoPage) {
    TempDir dir;
    std::string path = legacy(dir, "format_pages_profile");
    // The sqlite3 tool does not enforce foreign keys unless told to, so the pages outlast their
    // deleted profiles. The upgrade then finds no first profile whose pages it could keep.
    testing::shell("sqlite3 '" + path + "' 'DELETE FROM format_profiles'");
    open_once(path);
    EXPECT_EQ(sqlite_lines(path, "SELECT COUNT(*) FROM format_pages"), Lines{"0"});
}

// Before books existed, a project was a single book. The upgrade creates that book and ties the
// chapters, profiles, pages and book-level settings to it.
TEST(Schema, PreBooksLayoutMovesRowsAndSettingsIntoTheFirstBook) {
    TempDir dir;
    std::string path = legacy(dir, "pre_books");
    open_once(path);
    // The title comes from the old book_title setting. The next test blanks that setting and gets
    // the file's stem instead.
    EXPECT_EQ(sqlite_lines(path, "SELECT id, title, sort_order FROM books"), Lines{"1|The Long Road|0"});
    // Each part yields one line per distinct book id. Three lines of 1 therefore mean that no
    // table holds a second id or a row without a book.
    EXPECT_EQ(sqlite_lines(path,
                           "SELECT DISTINCT book_id FROM chapters UNION ALL SELECT DISTINCT book_id FROM "
                           "format_profiles UNION ALL SELECT DISTINCT book_id FROM format_pages"),
              (Lines{"1", "1", "1"}));
    // Book-level settings now carry the book's id in their key, either as the prefix book:1: or as
    // the ending :1. The isbn is kept although its value is empty. The jot pad and the series
    // title belong to the whole project and keep plain keys.
    EXPECT_EQ(sqlite_lines(path, "SELECT key, value FROM project_settings ORDER BY key"),
              (Lines{"active_book_id|1", "book:1:author_name|Book Author", "book:1:cover_image_id|9", "book:1:isbn|",
                     "editor_view_state:1|{\"chapter\":9}", "format_active_profile:1|4",
                     "jot_pad|remember the tide tables", "series_title|Sea Cycle"}));
    // Version numbers stay as stored: families are put in order where their numbers are used.
    EXPECT_EQ(sqlite_lines(path, "SELECT id, version_seq FROM chapters ORDER BY id"),
              (Lines{"9|", "10|2", "11|5", "12|5", "20|", "21|7", "30|4", "31|2"}));
    EXPECT_EQ(sqlite_lines(path, "SELECT * FROM writing_settings"), Lines{"1|1000|45|60|"});
}

TEST(Schema, BookTitleOfSpacesGivesTheDefaultTitle) {
    TempDir dir;
    std::string path = legacy(dir, "pre_books");
    // The C++ escape puts a real tab between the two spaces, so the value is blank only if tabs
    // are trimmed as well as spaces.
    testing::shell("sqlite3 '" + path + "' \"UPDATE project_settings SET value = ' \t ' WHERE key = 'book_title'\"");
    open_once(path);
    EXPECT_EQ(sqlite_lines(path, "SELECT title FROM books"), Lines{"pre_books"});
    // The old setting is removed even when its value was of no use, so a later open does not find
    // it again.
    EXPECT_EQ(sqlite_lines(path, "SELECT COUNT(*) FROM project_settings WHERE key = 'book_title'"), Lines{"0"});
}

TEST(Schema, OpenLeavesVersionNumbersAsStored) {
    // Families with gaps, repeats, missing numbers, text, a version with versions of its own, a
    // missing live row and a row naming itself: renumbering them at the open would read every
    // number, and each lies after its row's document.
    TempDir dir;
    std::string path = dir.file("p.tlw");
    {
        // The VALUES columns are the id, the row it is a version of, and its number. Row 2 is a
        // version of row 1 and has versions 3 and 4 of its own. Rows 5 and 6 share number 3 under
        // the absent row 99, row 7 holds text, and row 9 names itself.
        Connection conn = open_project_file(path);
        conn.exec(
            "INSERT INTO chapters (id, title, sort_order, book_id, version_of, version_seq) "
            "SELECT column1, 'a', 0, 1, column2, column3 FROM (VALUES (1, NULL, NULL), (2, 1, 1), (3, 2, 5), "
            "(4, 2, NULL), (5, 99, 3), (6, 99, 3), (7, NULL, 'x'), (8, 7, 1), (9, 9, 4), (10, NULL, NULL), "
            "(11, NULL, 1), (12, 11, 4))");
    }
    // quote() shows the storage class as well: NULL, 3 and 'x' come out differently, while the
    // tool prints NULL and an empty text alike.
    const std::string rows = "SELECT *, quote(version_seq) FROM chapters ORDER BY id";
    const Lines before = sqlite_lines(path, rows);
    // The project was created in the block above, so this is a second open of a current file, and
    // the rows must come out of it unchanged.
    open_once(path);
    EXPECT_EQ(sqlite_lines(path, rows), before);
}

TEST(Schema, LeftoverTablesOfAnInterruptedRebuildDoNotBlockTheOpen) {
    // An older release could stop between creating the new table and renaming it; the old table
    // still holds every row then.
    TempDir dir;
    std::string entities = legacy(dir, "entities_check");
    // The leftover has fewer columns than the real table. A rebuild that reused it would fail or
    // lose columns, and one that created the same name again would be refused by SQLite.
    testing::shell("sqlite3 '" + entities + "' 'CREATE TABLE entities_new (id INTEGER PRIMARY KEY, name TEXT)'");
    open_once(entities);
    EXPECT_EQ(sqlite_lines(entities, "SELECT COUNT(*) FROM entities"), Lines{"2"});
    // Whose table it is cannot be told: it stays, and the rebuild works under another name.
    EXPECT_EQ(sqlite_lines(entities, "SELECT name FROM sqlite_master WHERE name LIKE 'entities_new%'"),
              Lines{"entities_new"});

    std::string pages = legacy(dir, "format_pages_profile");
    testing::shell("sqlite3 '" + pages + "' 'CREATE TABLE format_pages_new (id INTEGER PRIMARY KEY)'");
    open_once(pages);
    // Three is the number of pages the rebuild keeps from this fixture when no leftover table is
    // in its way.
    EXPECT_EQ(sqlite_lines(pages, "SELECT COUNT(*) FROM format_pages"), Lines{"3"});
}

// Makes the copy fail halfway, checks that the rollback left the old table alone with its rows,
// then removes the cause and opens again. A failed upgrade must be repeatable, or the project
// could not be opened any more.
TEST(Schema, AFailingRebuildLeavesTheFileAsItWasAndTheNextOpenResumes) {
    TempDir dir;
    std::string path = legacy(dir, "entities_check");
    // A row the rebuilt table refuses (a check on another column written into the definition after
    // the row): the copy fails inside the rebuild's transaction.
    testing::shell("sqlite3 '" + path +
                   "' \"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                   "'age TEXT NOT NULL DEFAULT ''''', 'age TEXT NOT NULL DEFAULT '''' CHECK (age <> ''34'')') "
                   "WHERE name = 'entities'\"");
    // Mara, id 7, has age 34. Changing the stored definition directly does not test existing rows,
    // so the new check first meets her row when the rebuild copies it.
    EXPECT_ERROR_TEXT(open_once(path), "CHECK constraint failed: age <> '34'") << "the open succeeded";
    // The pattern would also match a working table such as entities_new, so a single name means
    // that the rollback removed it.
    EXPECT_EQ(sqlite_lines(path, "SELECT name FROM sqlite_master WHERE name LIKE 'entities%' ORDER BY name"),
              Lines{"entities"});
    EXPECT_EQ(sqlite_lines(path, "SELECT COUNT(*) FROM entities"), Lines{"2"});
    // Age 35 satisfies the added check, so the same rebuild can now run to its end without any
    // other repair.
    testing::shell("sqlite3 '" + path + "' \"UPDATE entities SET age = '35' WHERE id = 7\"");
    open_once(path);
    EXPECT_EQ(sqlite_lines(path, "SELECT id, entity_type, age FROM entities ORDER BY id"),
              (Lines{"7|character|35", "12|place|"}));
    EXPECT_EQ(sqlite_lines(path, "PRAGMA foreign_key_check"), Lines{});
}

// The entities table as an older layout or a newer release may hold it, with the entities of the
// legacy fixture, custom fields, a newer column with values, an index and an id counter past the
// last row. Only a CHECK on entity_type makes the table be rebuilt; what is rebuilt keeps every
// column, value, other constraint, index and the counter.
TEST(Schema, EntitiesAreRebuiltOnlyForTheTypeCheckAndKeepEverything) {
    // The definitions below are put together from pieces. This one stops inside the column list,
    // right after entity_type, so a case can add a column check there.
    const std::string head =
        "CREATE TABLE entities (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, entity_type TEXT NOT NULL";
    // Two traps sit in this part, which each case shares: a real CHECK on another column, and a
    // default text that contains the word CHECK. Searching the definition for that word alone
    // would rebuild tables that need no change.
    const std::string tail =
        ", description TEXT DEFAULT '', color TEXT DEFAULT '', visible INTEGER NOT NULL DEFAULT 1, created_at "
        "DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP, subtitle TEXT NOT NULL "
        "DEFAULT '', primary_photo_id INTEGER, sort_order INTEGER NOT NULL DEFAULT 0, age TEXT NOT NULL DEFAULT '', "
        "custom_fields TEXT NOT NULL DEFAULT '{}', rating INTEGER CHECK (rating BETWEEN 1 AND 5), "
        "mood TEXT NOT NULL DEFAULT 'CHECKED'";
    // Closes the list of types and the CHECK around it, but not the table, so each case adds the
    // last bracket itself.
    const std::string known = " IN ('character', 'place', 'thing'))";
    struct Case {
        const char* name;
        std::string definition;
        bool rebuilt;
    };
    // The first three cases write the same rule in different ways: on the column, as a named table
    // constraint with a quoted column, and in lower case. The last two hold similar words without
    // such a rule, so their tables must be left alone.
    const Case cases[] = {
        {"column check", head + " CHECK (entity_type" + known + tail + ")", true},
        {"named table check, quoted", head + tail + ", CONSTRAINT known_type CHECK (\"entity_type\"" + known + ")",
         true},
        {"lower-case check", head + " check(Entity_Type" + known + tail + ")", true},
        {"newer release: checks and defaults on other columns", head + tail + ")", false},
        {"the words only in a default and a comment",
         head + " DEFAULT 'CHECK (entity_type IN (1))' /* CHECK (entity_type) */" + tail + ")", false},
    };
    const std::string fixture =
        testing::shell("cat '" + source_file("tests/fixtures/legacy/entities_check.sql").string() + "'");
    // Finds the fixture's own entities definition so that it can be swapped for the case's. This
    // relies on the definition standing on a single line that ends with its semicolon.
    const std::size_t line = fixture.find("CREATE TABLE entities (");
    const std::size_t line_end = fixture.find('\n', line);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string script = fixture;
        script.replace(line, line_end - line, c.definition + ";");
        // Runs after the fixture's rows are in. The counter is set to 40, well past the highest id
        // 12, so a rebuild that derived it from the rows would give itself away.
        script +=
            "UPDATE entities SET custom_fields = '{\"eyes\":\"grey\"}', rating = 4 WHERE id = 7;\n"
            "CREATE INDEX idx_entities_rating ON entities(rating);\n"
            "UPDATE sqlite_sequence SET seq = 40 WHERE name = 'entities';\n";
        const std::string script_path = dir.file("script.sql");
        // The quoted marker stops the shell from expanding anything inside the script. The script
        // ends with a newline, so the closing SQL stands on a line of its own, as the shell
        // requires.
        testing::shell("cat > '" + script_path + "' <<'SQL'\n" + script + "SQL");
        const std::string path = dir.file("p.tlw");
        build_with_sqlite(path, script_path);
        // Read before the open, because a table that is not rebuilt must keep its definition to
        // the letter.
        const Lines definition_before = sqlite_lines(path, "SELECT sql FROM sqlite_master WHERE name = 'entities'");
        {
            LogCapture log;
            open_once(path);
            EXPECT_EQ(log.lines(),
                      c.rebuilt ? Lines{"INFO [migration] entities: removing entity_type CHECK constraint"} : Lines{});
        }
        // The newer columns come through with their values: rating 4 for Mara and none for Port
        // Elen, and the default "CHECKED" for both.
        EXPECT_EQ(
            sqlite_lines(path,
                         "SELECT id, name, entity_type, color, age, custom_fields, rating, mood FROM "
                         "entities ORDER BY id"),
            (Lines{"7|Mara|character|#aa0000|34|{\"eyes\":\"grey\"}|4|CHECKED", "12|Port Elen|place|||{}||CHECKED"}));
        if (c.rebuilt) {
            // Searches in lower case for the column followed by IN, with and without the closing
            // quote, so none of the three spellings of the old rule can slip through.
            EXPECT_EQ(sqlite_lines(path,
                                   "SELECT instr(lower(sql), 'entity_type\" in'), instr(lower(sql), "
                                   "'entity_type in') FROM sqlite_master WHERE name = 'entities'"),
                      Lines{"0|0"});
        } else {
            EXPECT_EQ(sqlite_lines(path, "SELECT sql FROM sqlite_master WHERE name = 'entities'"), definition_before);
        }
        // The other check, the index and the counter stay; a type outside the old list is taken.
        EXPECT_EQ(sqlite_lines(path,
                               "SELECT instr(sql, 'rating INTEGER CHECK (rating BETWEEN 1 AND 5)') > 0 FROM "
                               "sqlite_master WHERE name = 'entities'; SELECT name FROM sqlite_master WHERE "
                               "type = 'index' AND tbl_name = 'entities'; INSERT INTO entities (name, entity_type) "
                               "VALUES ('Gull', 'ship'); SELECT max(id) FROM entities"),
                  (Lines{"1", "idx_entities_rating", "41"}));
        // The foreign key check adds no line when all references hold, so two lines are expected
        // from the three statements.
        EXPECT_EQ(sqlite_lines(path,
                               "SELECT (SELECT COUNT(*) FROM aliases WHERE entity_id = 7), "
                               "(SELECT ref_entity_id FROM state_marker_values WHERE marker_id = 1); "
                               "PRAGMA integrity_check; PRAGMA foreign_key_check"),
                  (Lines{"1|12", "ok"}));
        // Once is enough.
        const std::string after_first = dump(path);
        LogCapture log;
        open_once(path);
        EXPECT_EQ(dump(path), after_first);
        EXPECT_EQ(log.lines(), Lines{});
    }
}

// Files of older layouts, of newer releases and with the author's own additions. A rebuild changes
// only the old layout it is for (a required `profile_id`, a type check on entities) and keeps every
// row, column, index, trigger (whatever the case of the table name it was declared on), view,
// reference and id counter; a table under a rebuild's working name keeps its rows; a rebuild that
// would leave references without their rows refuses the open and leaves the file as it was.
TEST(Schema, UpgradesChangeOnlyTheirOldLayoutAndKeepEverythingElse) {
    // The profile with the higher id, 7, has the lower sort_order. The pages kept below are those
    // of 7, so "first" follows sort_order and not the id.
    const std::string profiles =
        "CREATE TABLE format_profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "sort_order INTEGER NOT NULL DEFAULT 0);\n"
        "INSERT INTO format_profiles (id, name, sort_order) VALUES (7, 'Paperback', 0), (3, 'Ebook', 1);\n";
    // The profile_id column is NOT NULL here, which marks the old layout. The bleed column stands
    // for one that the upgrade does not know and must carry over, and the exclusions table holds
    // references to pages that have to survive.
    const std::string old_pages =
        profiles +
        "CREATE TABLE format_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "profile_id INTEGER NOT NULL REFERENCES format_profiles(id) ON DELETE CASCADE, page_role TEXT NOT NULL "
        "DEFAULT 'custom', title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '', position TEXT NOT NULL "
        "DEFAULT 'front', sort_order INTEGER NOT NULL DEFAULT 0, include_in TEXT NOT NULL DEFAULT 'both', "
        "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, bleed TEXT);\n"
        "INSERT INTO format_pages (id, profile_id, page_role, title, bleed) VALUES (1, 7, 'toc', 'Contents', 'a'), "
        "(2, 7, 'custom', 'Epigraph', NULL), (3, 7, 'title', 'Title page', 'c'), (4, 7, 'dedication', 'For M.', 'd'), "
        "(5, 7, 'custom', 'Map', 'e');\n"
        "CREATE TABLE format_page_exclusions (page_id INTEGER NOT NULL REFERENCES format_pages(id) ON DELETE "
        "CASCADE, profile_id INTEGER NOT NULL REFERENCES format_profiles(id) ON DELETE CASCADE, "
        "PRIMARY KEY (page_id, profile_id));\n";
    // Lacks the subtitle, photo, sort_order and age columns. The open has to add them as well as
    // remove the type check, so it shows whether the two steps work together.
    const std::string oldest_entities =
        "CREATE TABLE entities (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, entity_type TEXT NOT NULL "
        "CHECK (entity_type IN ('character', 'place', 'thing')), description TEXT DEFAULT '', color TEXT DEFAULT "
        "'', visible INTEGER NOT NULL DEFAULT 1, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at "
        "DATETIME DEFAULT CURRENT_TIMESTAMP);\n"
        "INSERT INTO entities (id, name, entity_type) VALUES (7, 'Mara', 'character'), (12, 'Port Elen', 'place');\n";
    // The same rows with those columns already present, so the type check is the part that calls
    // for a rebuild.
    const std::string old_entities =
        "CREATE TABLE entities (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, entity_type TEXT NOT NULL "
        "CHECK (entity_type IN ('character', 'place', 'thing')), description TEXT DEFAULT '', color TEXT DEFAULT "
        "'', visible INTEGER NOT NULL DEFAULT 1, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at "
        "DATETIME DEFAULT CURRENT_TIMESTAMP, subtitle TEXT NOT NULL DEFAULT '', primary_photo_id INTEGER, "
        "sort_order INTEGER NOT NULL DEFAULT 0, age TEXT NOT NULL DEFAULT '');\n"
        "INSERT INTO entities (id, name, entity_type) VALUES (7, 'Mara', 'character'), (12, 'Port Elen', 'place');\n";
    const std::string pages_log = "INFO [migration] format_pages: dropping profile_id column, deduplicating";
    const std::string entities_log = "INFO [migration] entities: removing entity_type CHECK constraint";
    // The fields follow the order of the loop below, except that check runs last because it may
    // insert rows. A case with an error text needs no expected output, since its open is refused.
    struct Case {
        const char* name;
        std::string setup;
        Lines log;               // what the open logs
        std::string check;       // run after the open
        Lines expected;          // its output
        Lines untouched = {};    // tables whose definition and rows stay as they were
        std::string error = {};  // the open is refused with this text
    };
    // In the first case five pages survive under their ids, and the new one gets 41 after the
    // counter of 40. The log table holds only "Notes", so copying the rows did not fire the
    // trigger. The index on profile_id goes with its column. In the last case page 6 belongs to
    // profile 3 and would be dropped, but an exclusion still refers to it, so the open is refused.
    const Case cases[] = {
        {"old layout: required profile_id, a newer column, an index, a trigger, a view, a reference",
         old_pages + "INSERT INTO format_page_exclusions VALUES (4, 7);\n"
                     "CREATE INDEX pages_by_title ON format_pages(title);\n"
                     "CREATE INDEX pages_by_profile ON format_pages(profile_id);\n"
                     "CREATE TABLE page_log (title TEXT);\n"
                     "CREATE TRIGGER page_added AFTER INSERT ON \"Format_Pages\" BEGIN INSERT INTO page_log VALUES "
                     "(new.title); END;\n"
                     "CREATE VIEW page_titles AS SELECT title FROM format_pages;\n"
                     "CREATE TABLE format_pages_new (id INTEGER PRIMARY KEY, note TEXT);\n"
                     "INSERT INTO format_pages_new VALUES (1, 'keep me');\n"
                     "UPDATE sqlite_sequence SET seq = 40 WHERE name = 'format_pages';\n",
         {pages_log, "INFO [migration] format_pages: pages_by_profile names profile_id and goes with it"},
         "SELECT id, page_role, title, quote(bleed), ebook_metadata_tag, book_id FROM format_pages ORDER BY id;\n"
         "SELECT COUNT(*) FROM pragma_table_info('format_pages') WHERE name = 'profile_id';\n"
         "SELECT type, name FROM sqlite_master WHERE name IN ('pages_by_title', 'pages_by_profile', 'page_added', "
         "'page_titles') ORDER BY name;\n"
         "SELECT * FROM format_page_exclusions;\n"
         "INSERT INTO format_pages (title) VALUES ('Notes');\n"
         "SELECT id FROM format_pages WHERE title = 'Notes'; SELECT * FROM page_log; SELECT COUNT(*) FROM page_titles;",
         {"1|toc|Contents|'a'|toc|1", "2|free-form|Epigraph|NULL||1", "3|free-form|Title page|'c'|title|1",
          "4|free-form|For M.|'d'|dedication|1", "5|free-form|Map|'e'||1", "0", "trigger|page_added",
          "view|page_titles", "index|pages_by_title", "4|7", "41", "Notes", "6"},
         {"format_pages_new"}},
        {"newer layout: nullable profile_id beside a newer column",
         profiles +
             "CREATE TABLE format_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, page_role TEXT NOT NULL DEFAULT "
             "'custom', title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '', position TEXT NOT NULL "
             "DEFAULT 'front', sort_order INTEGER NOT NULL DEFAULT 0, include_in TEXT NOT NULL DEFAULT 'both', "
             "vertical_align TEXT NOT NULL DEFAULT 'top', created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
             "ebook_metadata_tag TEXT NOT NULL DEFAULT '', book_id INTEGER, profile_id INTEGER REFERENCES "
             "format_profiles(id) ON DELETE SET NULL, bleed TEXT);\n"
             "INSERT INTO format_pages (id, page_role, title, book_id, profile_id, bleed) VALUES "
             "(1, 'toc', 'Contents', 1, NULL, 'a'), (2, 'free-form', 'Epigraph', 1, NULL, 'b'), "
             "(3, 'free-form', 'Title page', 1, NULL, 'c'), (4, 'free-form', 'For M.', 1, NULL, 'd'), "
             "(5, 'free-form', 'Map', 1, 3, 'e');\n"
             "CREATE INDEX pages_by_profile ON format_pages(profile_id);\n",
         {},
         "SELECT name FROM sqlite_master WHERE name = 'pages_by_profile'",
         {"pages_by_profile"},
         {"format_pages"}},
        {"type check, a trigger declared on \"Entities\", an index on ENTITIES, a view",
         old_entities + "CREATE TABLE entity_log (name TEXT);\n"
                        "CREATE TRIGGER entity_added AFTER INSERT ON \"Entities\" BEGIN INSERT INTO entity_log VALUES "
                        "(new.name); END;\n"
                        "CREATE INDEX entities_by_name ON ENTITIES(name);\n"
                        "CREATE VIEW entity_names AS SELECT name FROM Entities;\n",
         {entities_log},
         "SELECT type, name FROM sqlite_master WHERE name IN ('entity_added', 'entities_by_name', 'entity_names') "
         "ORDER BY name;\n"
         "INSERT INTO entities (name, entity_type) VALUES ('Gull', 'ship');\n"
         "SELECT id, name, entity_type FROM entities ORDER BY id; SELECT * FROM entity_log; "
         "SELECT COUNT(*) FROM entity_names;",
         {"index|entities_by_name", "trigger|entity_added", "view|entity_names", "7|Mara|character",
          "12|Port Elen|place", "13|Gull|ship", "Gull", "3"}},
        {"type check, tables named entities_new and Entities_New_2",
         old_entities + "CREATE TABLE entities_new (id INTEGER PRIMARY KEY, note TEXT);\n"
                        "INSERT INTO entities_new VALUES (1, 'keep me');\n"
                        "CREATE TABLE \"Entities_New_2\" (note TEXT);\n"
                        "INSERT INTO \"Entities_New_2\" VALUES ('me too');\n",
         {entities_log},
         "SELECT instr(sql, 'CHECK') FROM sqlite_master WHERE name = 'entities';\n"
         "SELECT id, name FROM entities ORDER BY id;\n"
         "SELECT name FROM sqlite_master WHERE name LIKE 'entities_new%' ORDER BY name;",
         {"0", "7|Mara", "12|Port Elen", "Entities_New_2", "entities_new"},
         {"entities_new", "Entities_New_2"}},
        {"type check on the oldest columns: those added at the open come along",
         oldest_entities,
         {entities_log},
         "SELECT id, name, entity_type, sort_order, age, custom_fields FROM entities ORDER BY id;",
         {"7|Mara|character|0||{}", "12|Port Elen|place|1||{}"}},
        {"old layout whose dropped copies other rows refer to",
         old_pages + "INSERT INTO format_pages (id, profile_id, title) VALUES (6, 3, 'Contents');\n"
                     "INSERT INTO format_page_exclusions VALUES (6, 7);\n",
         {pages_log},
         "",
         {},
         {},
         "the upgrade of format_pages would drop rows that other tables refer to (1 reference); the file is left "
         "as it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("p.tlw");
        // The sqlite3 tool creates the file from the setup, so the application first sees it as a
        // finished file of some other release.
        sqlite_lines(path, c.setup);
        const std::string before = dump(path);
        std::vector<Lines> untouched_before;
        for (const auto& table : c.untouched) {
            // Definition and rows are read in one go, so a table that was dropped and made again
            // with the same name would still show any difference.
            untouched_before.push_back(sqlite_lines(
                path, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'; SELECT * FROM \"" + table + "\""));
        }
        {
            LogCapture log;
            // A refused open must leave the dump as it was. The case ends here, since the later
            // checks are about an upgraded file.
            if (!c.error.empty()) {
                EXPECT_ERROR_TEXT(open_once(path), c.error);
                EXPECT_EQ(dump(path), before);
                continue;
            }
            open_once(path);
            EXPECT_EQ(log.lines(), c.log);
        }
        // These are tables that a rebuild could mistake for its own: format_pages_new,
        // entities_new and, as SQLite ignores case in table names, Entities_New_2. The nullable
        // format_pages is among them because it is not the old layout.
        for (std::size_t i = 0; i < c.untouched.size(); ++i) {
            EXPECT_EQ(sqlite_lines(path, "SELECT sql FROM sqlite_master WHERE name = '" + c.untouched[i] +
                                             "'; SELECT * FROM \"" + c.untouched[i] + "\""),
                      untouched_before[i])
                << c.untouched[i];
        }
        EXPECT_EQ(sqlite_lines(path, "PRAGMA integrity_check; PRAGMA foreign_key_check"), Lines{"ok"});
        // Compared with the dump after the next open. Both are taken before the case's own
        // statements run, as those may add rows.
        const std::string after_first = dump(path);
        {
            LogCapture log;
            open_once(path);
            EXPECT_EQ(dump(path), after_first) << "a second open changed the file";
            EXPECT_EQ(log.lines(), Lines{});
        }
        // Comes last because some of these statements insert rows, to try the triggers and the id
        // counters. Earlier they would have changed the dumps being compared.
        EXPECT_EQ(sqlite_lines(path, c.check), c.expected);
    }
}

// Upgrade code can ask for a column on a file of any age: a missing column and a missing table
// both answer false instead of throwing.
TEST(Schema, ProbeIsAPrepareThatNeverFails) {
    TempDir dir;
    Connection conn = open_project_file(dir.file("p.tlw"));
    EXPECT_TRUE(has_column(conn, "chapters", "book_id"));
    EXPECT_FALSE(has_column(conn, "chapters", "nope"));
    EXPECT_FALSE(has_column(conn, "no_table", "id"));
    // Text that is more than a name also gives false. The next line finds books still in place, so
    // the second statement in that text was not run.
    EXPECT_FALSE(has_column(conn, "chapters", "id; DROP TABLE books"));
    EXPECT_TRUE(has_column(conn, "books", "id"));
}

}  // namespace
}  // namespace tlw::db
