/*
 * Opens SQLite library files through one shared helper, which turns a failed open into an Error;
 * the read-write path also ensures the table exists.
 */
#include "famous_books/library_db.hpp"

#include "base/errors.hpp"

namespace tlw::famous_books {
namespace {

// AUTOINCREMENT keeps a deleted row's id from being given to a new book. IF NOT EXISTS leaves an
// existing table as it is, so a column added here does not reach older files.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS famous_books ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "title TEXT NOT NULL, "
    "author TEXT DEFAULT '', "
    "source TEXT DEFAULT '', "
    "word_count INTEGER DEFAULT 0, "
    "analyses_json TEXT NOT NULL DEFAULT '{}', "
    "imported_at DATETIME DEFAULT CURRENT_TIMESTAMP)";

db::Connection open(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite can return a handle even when opening fails, so it gets an owner before the check. It
    // is null when memory ran out, hence sqlite3_errstr.
    db::Connection conn(raw);
    if (rc != SQLITE_OK) {
        throw Error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    }
    return conn;
}

}  // namespace

db::Connection init_library_db(const std::string& path) {
    db::Connection conn =
        open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (sqlite3_exec(conn.get(), kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw Error(sqlite3_errmsg(conn.get()));
    }
    return conn;
}

db::Connection open_seed_library(const std::string& path) { return open(path, SQLITE_OPEN_READONLY); }

}  // namespace tlw::famous_books
