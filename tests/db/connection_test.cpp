// Connections, statements and transactions: opening modes, the names SQLite is given, strict column
// readers, SQLite's messages passed through unchanged, rollback unless committed, the bound on
// the project connection's statements, and the watch on its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/connection.hpp"
#include "db/project_files.hpp"
#include "support.hpp"
#include "support/expect_error.hpp"

namespace tlw::db {
namespace {

using testing::sqlite_lines;
using testing::TempDir;

TEST(Connection, OpenModesCreateOnlyWhenAsked) {
    TempDir dir;
    EXPECT_ERROR_TEXT(open_database(dir.file("missing.tlw"), OpenMode::Existing), "unable to open database file");
    EXPECT_THROW(open_database(dir.file("missing.tlw"), OpenMode::ReadOnly), DbError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.tlw")));

    Connection created = open_database(dir.file("new.tlw"), OpenMode::Create);
    created.exec("CREATE TABLE t (x INTEGER)");
    Connection reader = open_database(dir.file("new.tlw"), OpenMode::ReadOnly);
    try {
        reader.exec("INSERT INTO t VALUES (1)");
        FAIL() << "a read-only connection wrote";
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "attempt to write a readonly database");
        EXPECT_EQ(e.code, SQLITE_READONLY);
    }
}

TEST(Connection, RelativeNamesAreNeverUrisOrSpecialNames) {
    // SQLite reads "file:..." as a URI whose query can change the mode or the VFS; a plain
    // relative file of that name must be created instead, in the current folder.
    TempDir dir;
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    struct Row {
        std::string name;
    };
    for (const Row& row :
         {Row{"file:novel.tlw?mode=memory"}, Row{":memory:"}, Row{"file:x.tlw?vfs=unix-none&immutable=1"}}) {
        SCOPED_TRACE(row.name);
        {
            Connection conn = open_database(row.name, OpenMode::Create);
            conn.exec("CREATE TABLE kept (x INTEGER); INSERT INTO kept VALUES (42);");
        }
        ASSERT_TRUE(std::filesystem::exists(dir.path() / row.name));
        EXPECT_EQ(sqlite_lines("./" + row.name, "SELECT x FROM kept"), std::vector<std::string>{"42"});
    }
    EXPECT_EQ(sqlite_file_name("/abs/a.tlw"), "/abs/a.tlw");
    EXPECT_EQ(sqlite_file_name(""), "./");
    std::filesystem::current_path(cwd);
}

TEST(Connection, OutsideFilesCannotRunUnsafeSchema) {
    // A project file is outside input: a view in it may not reach a virtual table that is not marked
    // innocuous (the sqlite3 tool with its defaults runs the same view), and the connection refuses
    // to write the schema table directly.
    TempDir dir;
    std::string path = dir.file("shared.tlw");
    testing::shell("sqlite3 " + path +
                   " \"CREATE TABLE t (x); CREATE VIEW v AS SELECT name FROM pragma_table_info('t');\"");
    EXPECT_EQ(sqlite_lines(path, "PRAGMA trusted_schema = ON; SELECT * FROM v"), std::vector<std::string>{"x"});
    Connection conn = open_database(path, OpenMode::Existing);
    EXPECT_ERROR_TEXT(Statement st(conn, "SELECT * FROM v"), "unsafe use of virtual table \"pragma_table_info\"")
        << "the view ran";
    EXPECT_ERROR_TEXT(conn.exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '' WHERE name = 't';"),
                      "table sqlite_master may not be modified")
        << "the schema table was written";
}

TEST(Statement, BindsAndReadsEveryStorageClass) {
    TempDir dir;
    Connection conn = open_database(dir.file("t.db"), OpenMode::Create);
    conn.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n)");
    std::vector<std::uint8_t> bytes{0, 1, 255};
    std::optional<std::int64_t> none;
    Statement insert(conn, "INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind_all(std::int64_t{-9007199254740993}, 2.5, std::string("a\0b", 3), bytes, none);
    insert.run();
    EXPECT_EQ(conn.last_insert_rowid(), 1);
    EXPECT_EQ(conn.changes(), 1);
    // An empty byte vector is an empty BLOB, never NULL.
    execute(conn, "INSERT INTO t (b) VALUES (?1)", std::vector<std::uint8_t>{});
    EXPECT_EQ(sqlite_lines(dir.file("t.db"), "SELECT typeof(b), length(b) FROM t WHERE rowid = 2"),
              std::vector<std::string>{"blob|0"});

    Statement st(conn, "SELECT i, r, s, b, n FROM t WHERE rowid = 1");
    st.step_one();
    EXPECT_EQ(st.int64(0), -9007199254740993);
    EXPECT_EQ(st.real(1), 2.5);
    EXPECT_EQ(st.real(0), -9007199254740993.0);  // an integer reads as a real
    EXPECT_EQ(st.text(2), std::string("a\0b", 3));
    EXPECT_EQ(st.blob(3), bytes);
    EXPECT_EQ(st.opt_int64(4), std::nullopt);
    EXPECT_EQ(st.opt_text(2), std::string("a\0b", 3));
    EXPECT_FALSE(st.step());
}

TEST(Statement, ReadersAreStrictAboutStorageClasses) {
    TempDir dir;
    Connection conn = open_database(dir.file("t.db"), OpenMode::Create);
    conn.exec("CREATE TABLE t (created_at, n INTEGER); INSERT INTO t VALUES (NULL, 5);");
    Statement st(conn, "SELECT created_at, n FROM t");
    st.step_one();
    struct Row {
        const char* what;
        std::function<void()> read;
        const char* text;
    };
    const Row rows[] = {
        {"null as text", [&] { (void)st.text(0); }, "column 0 (created_at) holds null, expected text"},
        {"null as integer", [&] { (void)st.int64(0); }, "column 0 (created_at) holds null, expected integer"},
        {"integer as text", [&] { (void)st.text(1); }, "column 1 (n) holds integer, expected text"},
        {"integer as blob", [&] { (void)st.blob(1); }, "column 1 (n) holds integer, expected blob"},
        {"integer as optional text", [&] { (void)st.opt_text(1); }, "column 1 (n) holds integer, expected text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_ERROR_TEXT(row.read(), row.text);
    }
}

TEST(Statement, PassesSqliteMessagesThroughAndNamesMissingRows) {
    TempDir dir;
    Connection conn = open_database(dir.file("t.db"), OpenMode::Create);
    conn.exec("CREATE TABLE t (x INTEGER NOT NULL UNIQUE)");
    struct Row {
        std::function<void()> run;
        const char* text;
    };
    const Row rows[] =
        {
            {[&] { Statement st(conn, "SELECT nope FROM t"); }, "no such column: nope"},
            {[&] { execute(conn, "INSERT INTO t VALUES (NULL)"); }, "NOT NULL constraint failed: t.x"},
            {[&] {
        execute(conn, "INSERT INTO t VALUES (1)");
        execute(conn, "INSERT INTO t VALUES (1)");
             },
             "UNIQUE constraint failed: t.x"},
            {[&] { query_int64(conn, "SELECT x FROM t WHERE x = 99"); }, "Query returned no rows"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_ERROR_TEXT(row.run(), row.text);
    }
}

TEST(Connection, ForeignFileFailsOnFirstStatementAndStaysUnchanged) {
    TempDir dir;
    std::string path = dir.file("notes.tlw");
    std::ofstream(path) << "these are not pages of a database, just a long enough line of text";
    auto before = std::filesystem::file_size(path);
    Connection conn = open_database(path, OpenMode::Create);
    EXPECT_ERROR_TEXT(conn.exec("CREATE TABLE IF NOT EXISTS t (x)"), "file is not a database");
    EXPECT_EQ(std::filesystem::file_size(path), before);
}

TEST(Connection, WriteAheadLoggingOnlyWhileOpen) {
    TempDir dir;
    std::string path = dir.file("w.tlw");
    {
        Connection conn = open_database(path, OpenMode::Create);
        conn.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
        conn.use_wal_while_open();
        EXPECT_EQ(sqlite_lines(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
        conn.exec("INSERT INTO t VALUES (2)");
        // Checkpointed at each commit: the main file alone already holds the row.
        std::filesystem::copy_file(path, dir.file("copy.tlw"));
        EXPECT_EQ(sqlite_lines(dir.file("copy.tlw"), "SELECT COUNT(*) FROM t"), std::vector<std::string>{"2"});

        // A second connection open at close time keeps the log; the last one folds it in.
        Connection second = open_database(path, OpenMode::Existing);
        second.use_wal_while_open();
        Connection moved = std::move(conn);
        moved.close();
        EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    EXPECT_EQ(sqlite_lines(path, "PRAGMA journal_mode; SELECT COUNT(*) FROM t"),
              (std::vector<std::string>{"delete", "2"}));
}

TEST(Transaction, RollsBackUnlessCommitted) {
    TempDir dir;
    Connection conn = open_database(dir.file("t.db"), OpenMode::Create);
    conn.exec("CREATE TABLE t (x INTEGER)");
    try {
        Transaction tx(conn);
        execute(conn, "INSERT INTO t VALUES (1)");
        execute(conn, "INSERT INTO nope VALUES (2)");
        tx.commit();
    } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "no such table: nope");
    }
    EXPECT_FALSE(conn.in_transaction());
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM t"), 0);
    {
        Transaction tx(conn, Transaction::Mode::Immediate);
        execute(static_cast<Connection&>(tx), "INSERT INTO t VALUES (3)");
        tx.commit();
    }
    EXPECT_EQ(sqlite_lines(dir.file("t.db"), "SELECT x FROM t"), std::vector<std::string>{"3"});
}

TEST(StatementBound, AnEndlessTriggerIsStoppedAndTheProjectStaysUsable) {
    TempDir dir;
    Connection conn = open_project_file(dir.file("p.tlw"));
    conn.exec(
        "INSERT INTO chapters (title, content, sort_order, book_id) VALUES ('One', x'01', 0, 1);"
        "CREATE TRIGGER forever AFTER UPDATE ON chapters BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
        "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END");
    // The real bound, read on a clock that moves a second at each reading.
    auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
    conn.bound_statements(kStatementDeadline, [clock] { return *clock += std::chrono::seconds(1); });
    {
        Transaction tx(conn);
        EXPECT_ERROR_TEXT(execute(conn, "UPDATE chapters SET content = x'02' WHERE id = 1"), kDidNotAnswer);
    }
    EXPECT_ERROR_TEXT(conn.exec("UPDATE chapters SET content = x'02' WHERE id = 1"), kDidNotAnswer);
    EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM chapters WHERE content = x'01'"), 1);
    conn.exec("DROP TRIGGER forever");
    EXPECT_EQ(execute(conn, "UPDATE chapters SET content = x'03' WHERE id = 1"), 1);
    // A long command with short statements is never stopped: the bound counts each step alone.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(query_int64(conn, "SELECT COUNT(*) FROM chapters"), 1);
    }
}

// The open project's file changed behind SQLite's back: each change is seen before the next use,
// stays seen, and the connection writes nothing into the file as it closes. The connection's own
// writes, however many, never count, nor does a commit of another SQLite connection, whose
// checkpoint rewrites the file under SQLite's locks. The replacing project is larger, so that the
// change shows whatever the clock's resolution.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string setting(Connection& conn, const std::string& key) {
    Statement st(conn, "SELECT value FROM project_settings WHERE key = ?1");
    st.bind(1, key);
    return st.step() ? st.text(0) : "(none)";
}

// Runs `command` in `folder` from inside a statement of the connection: a change landing while a
// save of that connection is under way, at a known point of it.
void land_from_sql(sqlite3_context* context, int, sqlite3_value**) {
    testing::shell(*static_cast<const std::string*>(sqlite3_user_data(context)));
    sqlite3_result_int(context, 1);
}

// Every way of putting another file in place of an open project, and every commit and checkpoint
// another SQLite program makes: the first are refused whenever they land, and the file put in
// place is left byte for byte as it was put there, with no log or index of the old project beside
// it, and opens again in this process as itself; the second are taken as the project's own state.
TEST(FileWatch, ReplacementsAreRefusedAndLeftAsPutThereCommitsAreTaken) {
    enum class When { Between, DuringSave, AfterSaveWritten };
    struct Case {
        const char* name;
        std::string command;  // run by the shell in the test's folder
        bool seen;
        When when = When::Between;
        std::string reopened = "other";  // the 'who' setting read after opening the file again
        bool log_kept = false;           // the log put there with the file stays beside it
        bool kept_changes = false;       // the old project's unsaved commit is kept in a copy
    };
    const std::string pair = "cp other.tlw x.tlw && cp other.tlw-wal x.tlw-wal";
    const Case cases[] = {
        {"renamed over", "cp closed.tlw x.tlw && mv x.tlw p.tlw", true},
        {"copied over", "cp closed.tlw p.tlw", true},
        {"copied over, the log touched", "cp closed.tlw p.tlw && touch p.tlw-wal", true},
        {"copied over with another open project's log", "cp other.tlw p.tlw && cp other.tlw-wal p.tlw-wal", true,
         When::Between, "other, logged", true},
        {"renamed over with another open project's log", pair + " && mv x.tlw-wal p.tlw-wal && mv x.tlw p.tlw", true,
         When::Between, "other, logged", true},
        {"rewritten in place", "dd if=closed.tlw of=p.tlw conv=notrunc status=none", true},
        {"truncated", ": > p.tlw", true, When::Between, ""},
        {"deleted", "rm p.tlw", true, When::Between, ""},
        {"moved away", "mv p.tlw q.tlw", true, When::Between, ""},
        {"copied over during a save", "cp closed.tlw p.tlw", true, When::DuringSave},
        {"renamed over during a save", "cp closed.tlw x.tlw && mv x.tlw p.tlw", true, When::DuringSave},
        {"copied over while a save is written", "cp closed.tlw p.tlw", true, When::AfterSaveWritten},
        {"renamed over while a save is written", "cp closed.tlw x.tlw && mv x.tlw p.tlw", true, When::AfterSaveWritten,
         "other", false, true},
        {"a commit of the sqlite3 program",
         "sqlite3 p.tlw \"UPDATE project_settings SET value = 'sqlite3' WHERE key = 'by'\"", false},
        {"a large commit of the sqlite3 program",
         "sqlite3 p.tlw \"UPDATE project_settings SET value = 'sqlite3' WHERE key = 'by'; "
         "INSERT INTO project_settings VALUES ('big', zeroblob(6000000))\"",
         false},
        {"a VACUUM of the sqlite3 program",
         "sqlite3 p.tlw \"UPDATE project_settings SET value = 'sqlite3' WHERE key = 'by'; VACUUM\"", false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const char* kind : {"PASSIVE", "FULL", "RESTART", "TRUNCATE"}) {
        all.push_back({"a commit of the sqlite3 program, checkpointed", "", false});
        all.back().command = std::string(
                                 "sqlite3 p.tlw \"UPDATE project_settings SET value = 'sqlite3' WHERE key = "
                                 "'by'; PRAGMA wal_checkpoint(") +
                             kind + ")\" > /dev/null";
        all.back().name = kind;
    }
    for (const Case& c : all) {
        for (int own_writes : {0, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(own_writes) + " own writes");
            TempDir dir;
            const std::string folder = dir.path().string();
            auto in_folder = [&](const std::string& command) { return "cd '" + folder + "' && " + command; };
            {
                Connection closed = open_project_file(dir.file("closed.tlw"));
                execute(closed, "INSERT INTO project_settings VALUES ('who', 'other'), ('big', zeroblob(300000))");
            }
            // Another project open elsewhere, its last commit still only in its log.
            testing::shell(in_folder("cp closed.tlw other.tlw"));
            Connection other = open_database(dir.file("other.tlw"), OpenMode::Existing);
            other.exec(
                "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                "UPDATE project_settings SET value = 'other, logged' WHERE key = 'who'");

            const std::string path = dir.file("p.tlw");
            Connection conn = open_project_file(path);
            execute(conn, "INSERT INTO project_settings VALUES ('who', 'p'), ('by', 'p')");
            for (int i = 0; i < own_writes; ++i) {
                execute(conn, "INSERT OR REPLACE INTO project_settings VALUES ('n', ?1)", std::to_string(i));
                conn.note_own_writes();
                ASSERT_FALSE(conn.file_changed_outside()) << "after own write " << i;
            }
            std::string land = in_folder(c.command);
            bool save_failed = false;
            if (c.when == When::Between) {
                testing::shell(land);
            } else {
                if (c.when == When::DuringSave) {
                    ASSERT_EQ(sqlite3_create_function(conn.get(), "land", 0, SQLITE_UTF8, &land, land_from_sql, nullptr,
                                                      nullptr),
                              SQLITE_OK);
                } else {
                    conn.watch()->commit_written = [&] { testing::shell(land); };
                }
                try {
                    Transaction tx(conn);
                    execute(conn, "UPDATE project_settings SET value = 'saved' WHERE key = 'who'");
                    execute(conn, "INSERT INTO project_settings VALUES ('long', zeroblob(3000000))");
                    if (c.when == When::DuringSave) {
                        query_int64(conn, "SELECT land()");
                    }
                    tx.commit();
                } catch (const DbError& e) {
                    EXPECT_STREQ(e.what(), kFileChangedOutside);
                    save_failed = true;
                }
                conn.watch()->commit_written = nullptr;
                EXPECT_EQ(save_failed, c.seen) << "the save answered as if nothing had landed";
            }
            // What was put in place, as it was put there.
            const std::string put = file_bytes(path);
            const std::string put_log = file_bytes(path + "-wal");

            EXPECT_EQ(conn.file_changed_outside(), c.seen);
            if (!c.seen) {
                // Taken whole: the project goes on with it.
                execute(conn, "INSERT OR REPLACE INTO project_settings VALUES ('n', 'after')");
                conn.note_own_writes();
                EXPECT_FALSE(conn.file_changed_outside());
                EXPECT_EQ(setting(conn, "by"), "sqlite3");
                conn.close();
                EXPECT_EQ(sqlite_lines(path,
                                       "PRAGMA integrity_check; SELECT value FROM project_settings WHERE key IN "
                                       "('by', 'n') ORDER BY key"),
                          (std::vector<std::string>{"ok", "sqlite3", "after"}));
                continue;
            }
            // Let go of as the command that meets the change does; the window stays open.
            conn.retire();
            if (!c.log_kept && !c.reopened.empty()) {
                // While the old connection's owner still runs, another program reads the new file
                // as itself, and changes nothing in it.
                EXPECT_EQ(
                    sqlite_lines(path, "PRAGMA integrity_check; SELECT value FROM project_settings WHERE key = 'who'"),
                    (std::vector<std::string>{"ok", c.reopened}));
                EXPECT_EQ(file_bytes(path), put) << "reading it changed the file";
            }
            EXPECT_ERROR_TEXT(execute(conn, "INSERT OR REPLACE INTO project_settings VALUES ('n', 'lost')"),
                              kFileChangedOutside);
            conn.close();
            EXPECT_TRUE(conn.file_changed_outside()) << "a change once seen is forgotten";
            EXPECT_EQ(file_bytes(path), put) << "the file put in place was changed";
            if (c.log_kept) {
                EXPECT_EQ(file_bytes(path + "-wal"), put_log) << "the log put in place was changed";
            } else {
                EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "the old log was left beside the file";
            }
            EXPECT_FALSE(std::filesystem::exists(path + "-shm")) << "the old index was left beside the file";
            EXPECT_EQ(conn.watch()->kept_changes.empty(), !c.kept_changes);
            if (c.kept_changes) {
                EXPECT_EQ(sqlite_lines(conn.watch()->kept_changes,
                                       "PRAGMA integrity_check; SELECT value FROM project_settings WHERE key = 'who'"),
                          (std::vector<std::string>{"ok", "saved"}));
            }
            if (c.reopened.empty()) {
                continue;
            }
            // Read by another program (on a copy: the last reader of a log folds it in), then opened
            // again in this process, as itself.
            testing::shell(in_folder("cp p.tlw again.tlw && (test ! -e p.tlw-wal || cp p.tlw-wal again.tlw-wal)"));
            EXPECT_EQ(sqlite_lines(dir.file("again.tlw"),
                                   "PRAGMA integrity_check; SELECT value FROM project_settings "
                                   "WHERE key = 'who'"),
                      (std::vector<std::string>{"ok", c.reopened}));
            Connection reopened = open_project_file(path);
            EXPECT_EQ(setting(reopened, "who"), c.reopened);
            EXPECT_EQ(query_int64(reopened, "SELECT COUNT(*) FROM project_settings WHERE key IN ('n', 'long')"), 0);
            reopened.close();
            EXPECT_EQ(sqlite_lines(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        }
    }
}

// Another SQLite connection's write still in progress: its pages already in the log, the index not
// yet counting them. The check leaves it for its next look instead of taking it for a replacement,
// and takes the commit once it is done.
TEST(FileWatch, AnotherConnectionsWriteInProgressIsJudgedOnceDone) {
    TempDir dir;
    const std::string path = dir.file("p.tlw");
    Connection conn = open_project_file(path);
    execute(conn, "INSERT INTO project_settings VALUES ('who', 'p')");
    conn.note_own_writes();
    ASSERT_FALSE(conn.file_changed_outside());

    Connection writer = open_database(path, OpenMode::Existing);
    // A one-page cache makes the open transaction spill its pages into the log before it commits.
    writer.exec(
        "PRAGMA cache_size = 1; BEGIN IMMEDIATE; INSERT INTO project_settings VALUES ('big', zeroblob(2000000))");
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 1000000u);
    EXPECT_FALSE(conn.file_changed_outside());
    writer.exec("COMMIT");
    EXPECT_FALSE(conn.file_changed_outside());

    execute(conn, "INSERT OR REPLACE INTO project_settings VALUES ('who', 'p again')");
    conn.note_own_writes();
    EXPECT_FALSE(conn.file_changed_outside());
    EXPECT_EQ(
        sqlite_lines(
            path, "SELECT key || '=' || length(value) FROM project_settings WHERE key IN ('big', 'who') ORDER BY key"),
        (std::vector<std::string>{"big=2000000", "who=7"}));
}

// A connection that watches nothing (a card, a backup) never reports a change.
TEST(FileWatch, UnwatchedConnectionsSeeNoChange) {
    TempDir dir;
    open_project_file(dir.file("p.tlw"));
    Connection reader = open_database(dir.file("p.tlw"), OpenMode::ReadOnly);
    testing::shell("cd '" + dir.path().string() + "' && : > p.tlw");
    EXPECT_FALSE(reader.file_changed_outside());
}

}  // namespace
}  // namespace tlw::db
