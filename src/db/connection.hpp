#pragma once
// db — every SQLite database of the system goes through this module: the project file (`.tlw`), the
// word-palette store and the comparative libraries.
//
// How to use it (commands and other modules):
//   - Open with `db::open_database(path, OpenMode::...)`: every connection gets extended result codes,
//     a busy timeout (5,000 ms unless given), `trusted_schema` off and SQLite's defensive mode, because
//     database files are outside input (shared project files, backup copies). A relative path is opened
//     as "./path", so a name such as "file:x?mode=ro" or ":memory:" is always a plain file name.
//   - In a command, `lock_project(s)` (src/lib/commands/project_frame.hpp) yields the open project's
//     connection under its lock, or throws "No project open" / the poisoned-lock text.
//   - `db::Statement st(conn, "SELECT title FROM books WHERE id = ?1"); st.bind(1, id);`
//     `while (st.step()) { ... st.text(0) ... }`; `st.run()` steps a write to its end; `st.step_one()`
//     requires a row ("Query returned no rows" otherwise). `db::execute(conn, sql, args...)` and
//     `db::query_int64(conn, sql, args...)` are the one-line forms.
//   - `db::Transaction tx(conn); ...; tx.commit();` rolls back unless committed; inside a transaction
//     that is already open it is a savepoint, so storage functions may use one whoever calls them.
//   - The project file itself is opened by `db::open_project_file` (db/project_files.hpp: schema,
//     first book, write-ahead logging while open); its tables are all created in db/schema.cpp.
//   - Errors: every failure throws `db::DbError` (a `tlw::Error`); its text is SQLite's own message
//     (sqlite3_errmsg) unchanged, or "Query returned no rows". Commands let it pass through.
//   - Column readers are strict about storage classes: `text(i)` on NULL or an integer throws; use the
//     `opt_` readers where NULL is allowed. `real(i)` also accepts integers.
// Nothing here keeps a connection open by itself; a `Connection` closes its handle with the object.
#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.hpp"

namespace tlw::db {

/// The display text of a single-row read that finds no row.
inline constexpr const char* kNoRows = "Query returned no rows";

/// The refusal of a statement stopped by its bound (`Connection::bound_statements`).
inline constexpr const char* kDidNotAnswer = "The project file did not answer in time";

/// How long one step of a statement may run on the project connection: far beyond any real one, so
/// only a file that makes a statement endless (a trigger of its own) ever meets it.
inline constexpr std::chrono::milliseconds kStatementDeadline{60000};

/// The running bound of a connection's statements (see `Connection::bound_statements`).
struct StatementBound {
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    std::chrono::milliseconds limit{0};
    Now now;
    bool whole_life = false;  // the limit counts from `bound_statements` over every step, not per step
    std::chrono::steady_clock::time_point started{};
    bool running = false;
    bool expired = false;
};

/// The refusal when the open project's file was taken away or changed under it.
inline constexpr const char* kFileChangedOutside =
    "The project file was deleted, moved or replaced outside Tallowby, so nothing more can be saved to it";

/// One file as `stat` saw it.
struct StatStamp {
    bool present = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
};

/// The part of the write-ahead log's shared index that SQLite changes for every commit and every
/// checkpoint of every connection: the index header (frames in the log, database size in pages,
/// the log's salts and the checksum of its last frame) and the count of frames already copied back
/// into the main file. Its layout is SQLite's documented WAL-index format, in native byte order.
struct LogIndex {
    bool valid = false;
    std::uint8_t header[48] = {};
    std::uint32_t backfilled = 0;
};

/// What a connection knew of its main file, its write-ahead log and the log's shared index when it
/// last wrote or last accepted another SQLite connection's commit or checkpoint (see
/// `Connection::watch_file`).
struct FileWatch {
    sqlite3* handle = nullptr;
    StatStamp file;
    StatStamp wal;  // present only while the file is in write-ahead mode
    StatStamp shm;
    LogIndex index;
    bool wal_mode = false;
    int busy_timeout_ms = 5000;
    bool wrote = false;                    // this connection committed in rollback mode since the stamp was taken
    bool changed = false;                  // a change from outside was seen; it stays seen
    bool rolled_back = false;              // this connection gave up a transaction since the stamp was taken
    bool owns_side_files = true;           // the log and index beside the name are this connection's to remove
    std::string kept_changes;              // the copy that holds the changes only the old log held, if one was made
    std::function<void()> commit_written;  // tests: runs right after each commit reached the log
};

/// Whether a watching connection removes its own log and index from beside the name when it lets go
/// of a changed file: the open project's connection does; a second connection to it (a backup)
/// leaves them to it.
enum class SideFiles { Own, Leave };

/// A storage failure; what() is the display text, `code` SQLite's extended result code (0 when the
/// failure is ours, such as a missing row or a column of the wrong storage class).
struct DbError : Error {
    int code = 0;
    DbError(const std::string& text, int result_code) : Error(text), code(result_code) {}
};

/// Throws the handle's last error as DbError (SQLite's message, unchanged).
[[noreturn]] void throw_last_error(sqlite3* handle);

/// Owns one open sqlite3 handle.
class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    Connection(Connection&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)),
          wal_while_open_(std::exchange(other.wal_while_open_, false)),
          busy_timeout_ms_(other.busy_timeout_ms_),
          bound_(std::move(other.bound_)),
          watch_(std::move(other.watch_)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
            wal_while_open_ = std::exchange(other.wal_while_open_, false);
            busy_timeout_ms_ = other.busy_timeout_ms_;
            bound_ = std::move(other.bound_);
            watch_ = std::move(other.watch_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    /// The raw handle (null when closed).
    sqlite3* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    /// Closes the handle (returning the file to its rollback journal first, see `use_wal_while_open`);
    /// closing twice is harmless. A watched file that was changed from outside is never written
    /// again: no checkpoint and no return to the rollback journal (see `retire`).
    void close() {
        if (handle_) {
            if (watch_ && file_changed_outside()) {
                retire();
                return;
            }
            if (wal_while_open_) {
                leave_wal();
            }
            sqlite3_close_v2(handle_);
            handle_ = nullptr;
        }
    }

    /// Switches the file to write-ahead logging for as long as this connection is open, so that a
    /// reader on another connection (a backup copying the file) never holds up a write here; every
    /// commit is checkpointed into the main file at once. Closing returns the file to its rollback
    /// journal when no other connection is open, leaving a single file at rest. A file system that
    /// cannot do write-ahead logging, or a file another connection holds in its rollback journal,
    /// keeps the rollback journal; nothing fails or waits. `busy_timeout_ms` is the connection's.
    void use_wal_while_open(int busy_timeout_ms = 5000);

    /// Bounds every step of a statement, and every batch, run on this connection through `Statement`
    /// and `exec` to `limit` of `now`'s time: one that runs longer is interrupted and fails with
    /// DbError(kDidNotAnswer); its transaction is rolled back and the connection stays usable.
    void bound_statements(
        std::chrono::milliseconds limit, StatementBound::Now now = [] { return std::chrono::steady_clock::now(); });
    /// Bounds every statement run on this connection from now on to `limit` in all, counted from
    /// this call: a step running past it fails with DbError(kDidNotAnswer), and the bound's
    /// `expired` stays set from then on.
    void bound_whole_life(
        std::chrono::milliseconds limit, StatementBound::Now now = [] { return std::chrono::steady_clock::now(); });
    /// The bound of this connection's statements; null when they are unbounded.
    StatementBound* statement_bound() const { return bound_.get(); }

    /// Runs a batch of statements without parameters; throws DbError at the first failure.
    void exec(std::string_view batch);
    /// Row id of the last successful INSERT on this connection.
    std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t changes() const { return sqlite3_changes64(handle_); }
    /// Rows changed by every INSERT, UPDATE and DELETE on this connection since it opened.
    std::int64_t total_changes() const { return sqlite3_total_changes64(handle_); }
    /// True while a transaction is open on this connection.
    bool in_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }
    /// True when the main database file is no longer the file at the name it was opened by (deleted,
    /// renamed, or another file put in its place): what is written now can never be read again
    /// through that name. One stat of the name; false for an in-memory database.
    bool file_has_moved() const;

    /// Starts watching the file this connection opened: the main file, its write-ahead log and the
    /// log's shared index, each known by device and inode, never by name. From here on SQLite's
    /// automatic checkpoint is off: after each commit of this connection the file is checked to be
    /// as this connection left it, then the log is copied into the main file and emptied at once
    /// (see `use_wal_while_open`). A commit is refused (the statement fails with kFileChangedOutside
    /// and is rolled back) when the file was changed from outside before it, and fails the same way,
    /// committed only into this connection's own log, when the change landed while it was written.
    /// Call once the file is as this connection leaves it.
    void watch_file(SideFiles side_files = SideFiles::Own);
    /// True when the watched file is no longer the file this connection left: deleted or renamed
    /// (`file_has_moved`), another file put at its name, or its main file or its log written by
    /// anything but this connection and the commits and checkpoints of other SQLite connections,
    /// which SQLite's own shared index accounts for. A change once seen stays seen. A few stats and
    /// a read of the shared index. A file that is not watched is only checked for a move.
    bool file_changed_outside();
    /// Takes what this connection wrote since the last stamp as the file's state when the file is in
    /// its rollback journal (in write-ahead mode each commit is stamped as it is checkpointed): call
    /// when a use of the connection ends (a command), so its own writes never count as a change.
    void note_own_writes() noexcept;
    /// Lets go of a watched file that was changed from outside (harmless otherwise, and when done
    /// already): when the file was moved away or renamed over and this connection's log holds
    /// commits the main file does not, they are first kept as a project of their own beside the
    /// name (`FileWatch::kept_changes`); then the connection closes without a checkpoint, and its
    /// log and shared index are removed from beside the name when they are still its own, so the
    /// file now there is never paired with them. A log put there with the new file stays.
    void retire() noexcept;
    /// The watch (null when the file is not watched).
    const FileWatch* watch() const { return watch_.get(); }
    FileWatch* watch() { return watch_.get(); }

private:
    void leave_wal() noexcept;
    void close_without_checkpoint() noexcept;
    sqlite3* handle_ = nullptr;
    bool wal_while_open_ = false;
    int busy_timeout_ms_ = 5000;
    std::unique_ptr<StatementBound> bound_;  // on the heap: SQLite's progress handler holds its address
    std::unique_ptr<FileWatch> watch_;       // on the heap: SQLite's commit hook holds its address
};

/// How a database file is opened.
enum class OpenMode {
    Create,    // read-write, created when missing (the open project)
    Existing,  // read-write, never created (a second connection to a file that must already exist)
    ReadOnly,  // read-only, never created (project cards, the seed library)
};

/// Opens `path` with no per-connection mutex, extended result codes, the busy timeout, trusted_schema
/// off and defensive mode. Throws DbError with SQLite's message ("unable to open database file").
Connection open_database(const std::string& path, OpenMode mode, int busy_timeout_ms = 5000);

/// The name SQLite is given for `path`: a relative path gets a leading "./" so that it can never be
/// read as a URI or a special name.
std::string sqlite_file_name(const std::string& path);

/// Bytes bound as a BLOB.
struct Blob {
    std::span<const std::uint8_t> bytes;
};

/// One prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
public:
    /// Prepares the first statement of `sql`; throws DbError.
    Statement(Connection& conn, std::string_view sql);
    Statement(Statement&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)),
          stmt_(std::exchange(other.stmt_, nullptr)),
          bound_(other.bound_),
          watch_(other.watch_) {}
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, Blob blob);
    Statement& bind(int index, const std::vector<std::uint8_t>& bytes) { return bind(index, Blob{bytes}); }
    Statement& bind(int index, std::nullptr_t);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    /// Binds the arguments to parameters 1, 2, ... in order.
    template <class... A>
    Statement& bind_all(const A&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    /// Steps once: true when a row is ready, false when done. Throws DbError.
    bool step();
    /// Steps once and requires a row; throws DbError(kNoRows) when there is none.
    void step_one();
    /// Steps to the end (a write, or a read whose rows are not wanted).
    void run();
    /// Makes the statement ready to run again; bindings stay.
    void reset();

    bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::int64_t int64(int col) const;
    double real(int col) const;  // integer or real
    std::string text(int col) const;
    std::vector<std::uint8_t> blob(int col) const;
    std::optional<std::int64_t> opt_int64(int col) const;
    std::optional<std::string> opt_text(int col) const;
    std::optional<std::vector<std::uint8_t>> opt_blob(int col) const;

    sqlite3_stmt* get() const { return stmt_; }

private:
    void check_bind(int rc);
    void require_type(int col, int wanted) const;
    sqlite3* handle_;
    sqlite3_stmt* stmt_ = nullptr;
    StatementBound* bound_ = nullptr;
    const FileWatch* watch_ = nullptr;  // a failure it refused reads as kFileChangedOutside
};

/// Prepares, binds and runs one write; returns the number of rows changed.
template <class... A>
std::int64_t execute(Connection& conn, std::string_view sql, const A&... args) {
    Statement st(conn, sql);
    st.bind_all(args...);
    st.run();
    return conn.changes();
}

/// The integer in the first column of the first row; throws DbError(kNoRows) when there is no row.
template <class... A>
std::int64_t query_int64(Connection& conn, std::string_view sql, const A&... args) {
    Statement st(conn, sql);
    st.bind_all(args...);
    st.step_one();
    return st.int64(0);
}

/// A transaction that rolls back unless committed. Inside an open transaction it is a savepoint of
/// that transaction instead, so functions that need all-or-nothing can be called from a command that
/// already holds a transaction.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };
    /// Runs "BEGIN" (or "BEGIN IMMEDIATE"), or "SAVEPOINT" when a transaction is open; throws DbError.
    explicit Transaction(Connection& conn, Mode mode = Mode::Deferred);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    /// Rolls back when not committed; a failing rollback is ignored.
    ~Transaction();
    /// Runs "COMMIT" (or releases the savepoint); throws DbError (the transaction then rolls back
    /// with the object).
    void commit();
    Connection& connection() const { return *conn_; }
    operator Connection&() const { return *conn_; }

private:
    Connection* conn_;
    bool nested_ = false;
    bool done_ = false;
};

}  // namespace tlw::db
