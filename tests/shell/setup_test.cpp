/*
 * Runs the headless setup on a throwaway account and checks what it leaves on disk, in the state
 * object and in the log, then how it stops when a step cannot be done. An Account lays out the
 * folders and the seed; run_headless_setup then fills its states and creates the databases and the
 * log beneath them. Stores are checked through separate read-only connections, so what is compared
 * is what reached the files. Failures are checked twice, in the message of the caught Panic and in
 * the report file under the temporary folder.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/panic.hpp"
#include "lib/startup.hpp"
#include "log/log.hpp"
#include "support/temp_dir.hpp"

namespace tlw {
namespace {

// Matches on the name alone, so it serves tables and indexes alike, and gives an empty string when
// there is no such object. The read-only open cannot create a missing file, so a store that setup
// failed to make is reported here.
std::string schema_of(const std::filesystem::path& db, const char* table) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT sql FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    // The column text belongs to the statement, so it is copied into a string before the statement
    // is finalized.
    std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// A file that cannot be opened gives an empty string, so a search in it fails the expectation
// instead of throwing.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh account: data, log and resource folders under one temporary folder, the panic report
// there too, and the seed library the build made.
struct Account {
    // Declared first because the later members depend on it: they go in reverse order, so TMPDIR
    // is put back and the states are destroyed before the folder is removed.
    testing::TempDir tmp;
    OwnedStates states;
    testing::TmpdirOverride tmpdir{tmp.path()};

    Account() {
        states.handle.data_dir = tmp.path() / "data/com.tallowby.app";
        states.handle.log_dir = tmp.path() / "data/com.tallowby.app/logs";
        states.handle.resource_dir = tmp.path() / "app/resources";
        states.handle.temp_dir = tmp.path();
        // Just the resource folder is made here. The data folder stays absent, so a first start
        // has to create it and a failure row can put something else in its place.
        std::filesystem::create_directories(states.handle.resource_dir);
        std::filesystem::copy_file(TLW_SEED_DB, states.handle.resource_dir / "famous_books_seed.db");
    }
    // The body runs before the members are destroyed, so the log is detached while its folder
    // still exists.
    ~Account() { log::uninstall(); }

    // "no panic" equals none of the expected messages, so a setup that succeeds by mistake fails
    // the comparison.
    std::string setup_panic() {
        try {
            run_headless_setup(states);
        } catch (const Panic& p) {
            // Several setups run on this one thread, so the panicking mark must not carry over
            // into the next.
            clear_thread_panicking();
            return p.message;
        }
        return "no panic";
    }
};

struct SetupTest : ::testing::Test, Account {};

TEST_F(SetupTest, AFirstStartCreatesTheStoresAndTheLog) {
    run_headless_setup(states);
    const auto& dir = states.handle.data_dir;
    // SQLite keeps the text of the statement that made the table, so even a change of spacing or
    // column order shows up here.
    EXPECT_EQ(schema_of(dir / "famous_books_user.db", "famous_books"),
              "CREATE TABLE famous_books (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, author TEXT "
              "DEFAULT '', source TEXT DEFAULT '', word_count INTEGER DEFAULT 0, analyses_json TEXT NOT NULL "
              "DEFAULT '{}', imported_at DATETIME DEFAULT CURRENT_TIMESTAMP)");
    for (const char* name : {"palettes", "word_groups", "word_sections", "word_entries", "idx_word_groups_palette",
                             "idx_word_entries_group", "idx_word_entries_section", "idx_word_sections_group"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(schema_of(dir / "palettes.db", name).empty());
    }
    EXPECT_TRUE(states.palette.db.lock()->has_value());
    EXPECT_TRUE(states.library.seed.lock()->has_value());
    EXPECT_TRUE(states.library.user.lock()->has_value());
    // The seed library is read-only.
    sqlite3* seed = states.library.seed.lock()->value().get();
    // A missing table would give SQLITE_ERROR instead, so this exact code also shows that the seed
    // holds famous_books.
    EXPECT_EQ(sqlite3_exec(seed, "INSERT INTO famous_books(title) VALUES('x')", nullptr, nullptr, nullptr),
              SQLITE_READONLY);
    EXPECT_NE(read(dir / "logs/Tallowby.log").find("[INFO][tlw::startup] [startup] application data in"),
              std::string::npos);
    // A second start over the same files changes nothing and fails nothing.
    OwnedStates again;
    // The first states are still alive, so both starts share the same folders and database files
    // at once.
    again.handle = states.handle;
    run_headless_setup(again);
}

TEST_F(SetupTest, FailuresStopWithTheMessageOfTheFailedStep) {
    struct Row {
        const char* name;
        std::function<void(Account&)> arrange;
        std::string message;
    };
    // Apart from the path row, a message is the prefix of the failed step followed by SQLite's own
    // reason. Byte 0xFF cannot occur in UTF-8, which makes that path invalid as text, and a folder
    // bearing a database's name cannot be opened as a database.
    const Row rows[] =
        {
            {"seed library missing",
             [](Account& t) { std::filesystem::remove(t.states.handle.resource_dir / "famous_books_seed.db"); },
             "Failed to open bundled seed library DB: unable to open database file"},
            {"data folder blocked by a file",
             [](Account& t) {
        // The parent folder is made first so that a plain file can then take the data folder's own
        // name.
        std::filesystem::create_directories(t.states.handle.data_dir.parent_path());
        std::ofstream(t.states.handle.data_dir) << "not a folder";
             },
             "Failed to init palettes DB: unable to open database file"},
            {"data folder not UTF-8",
             [](Account& t) { t.states.handle.data_dir = t.tmp.path() / "data\xff/com.tallowby.app"; },
             "Invalid palette path"},
            {"user library unopenable",
             [](Account& t) { std::filesystem::create_directories(t.states.handle.data_dir / "famous_books_user.db"); },
             "Failed to init user library DB: unable to open database file"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new account for each row keeps one row's damage from the next. The fixture's account
        // is alive meanwhile, so the inner one puts TMPDIR back to the fixture's folder when it
        // goes.
        Account t;
        r.arrange(t);
        EXPECT_EQ(t.setup_panic(), r.message);
        // Read while t is alive, as the report is removed with its folder.
        std::string report = read(t.tmp.path() / "tallowby-panic.log");
        EXPECT_NE(report.find("message: " + r.message + "\n\nbacktrace:\n"), std::string::npos) << report;
    }
    // The missing seed is not created by the attempt.
    Account t;
    // Opening a database with permission to create it would leave an empty file here, which a
    // later start would take for the seed.
    std::filesystem::remove(t.states.handle.resource_dir / "famous_books_seed.db");
    t.setup_panic();
    EXPECT_FALSE(std::filesystem::exists(t.states.handle.resource_dir / "famous_books_seed.db"));
}

}  // namespace
}  // namespace tlw
