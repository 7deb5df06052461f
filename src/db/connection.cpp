#include "db/connection.hpp"

#include <sys/stat.h>

namespace tlw::db {
namespace {

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "integer";
        case SQLITE_FLOAT: return "real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "blob";
        default: return "null";
    }
}

}  // namespace

void throw_last_error(sqlite3* handle) {
    if (!handle) {
        throw DbError("out of memory", SQLITE_NOMEM);
    }
    throw DbError(sqlite3_errmsg(handle), sqlite3_extended_errcode(handle));
}

namespace {

// Interrupts the running step once it has run longer than its bound.
int past_bound(void* arg) {
    auto* b = static_cast<StatementBound*>(arg);
    if (b->running && b->now() - b->started > b->limit) {
        b->expired = true;
        return 1;
    }
    return 0;
}

// Times one call into SQLite against the connection's bound, if it has one.
class BoundCall {
public:
    explicit BoundCall(StatementBound* b) : b_(b) {
        if (b_) {
            // A bound on the connection's whole life starts once and, once met, stays met.
            if (!b_->whole_life) {
                b_->started = b_->now();
                b_->expired = false;
            }
            b_->running = true;
        }
    }
    ~BoundCall() {
        if (b_) {
            b_->running = false;
        }
    }
    BoundCall(const BoundCall&) = delete;
    BoundCall& operator=(const BoundCall&) = delete;
    // Throws the failure of the call: kDidNotAnswer when the bound stopped it.
    [[noreturn]] void fail(sqlite3* handle) const {
        if (b_ && b_->expired) {
            throw DbError(kDidNotAnswer, SQLITE_INTERRUPT);
        }
        throw_last_error(handle);
    }

private:
    StatementBound* b_;
};

// SQLite calls the progress handler after this many steps of its virtual machine: a few thousand a
// millisecond, so the bound is met to within a millisecond at the cost of one clock reading.
constexpr int kProgressSteps = 1000;

}  // namespace

void Connection::bound_statements(std::chrono::milliseconds limit, StatementBound::Now now) {
    if (!bound_) {
        bound_ = std::make_unique<StatementBound>();
    }
    bound_->limit = limit;
    bound_->now = std::move(now);
    sqlite3_progress_handler(handle_, kProgressSteps, past_bound, bound_.get());
}

void Connection::bound_whole_life(std::chrono::milliseconds limit, StatementBound::Now now) {
    bound_statements(limit, std::move(now));
    bound_->whole_life = true;
    bound_->started = bound_->now();
}

void Connection::exec(std::string_view batch) {
    std::string sql(batch);
    BoundCall call(bound_.get());
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        call.fail(handle_);
    }
}

namespace {

std::string journal_mode(sqlite3* handle, const char* pragma) {
    sqlite3_stmt* stmt = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(handle, pragma, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        mode = text ? text : "";
    }
    sqlite3_finalize(stmt);
    return mode;
}

}  // namespace

void Connection::use_wal_while_open(int busy_timeout_ms) {
    if (journal_mode(handle_, "PRAGMA journal_mode") != "wal") {
        // Switching needs the file to itself: never wait for another connection to let go.
        sqlite3_busy_timeout(handle_, 0);
        journal_mode(handle_, "PRAGMA journal_mode = WAL");
        sqlite3_busy_timeout(handle_, busy_timeout_ms);
    }
    wal_while_open_ = journal_mode(handle_, "PRAGMA journal_mode") == "wal";
    if (wal_while_open_) {
        sqlite3_exec(handle_, "PRAGMA wal_autocheckpoint = 1", nullptr, nullptr, nullptr);
    }
}

void Connection::leave_wal() noexcept {
    // Another connection still open (a running backup, the next connection to the same file) keeps
    // the file in write-ahead mode; the last one to close folds the log back in.
    sqlite3_busy_timeout(handle_, 0);
    sqlite3_exec(handle_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    wal_while_open_ = false;
}

std::string sqlite_file_name(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    return "./" + path;
}

Connection open_database(const std::string& path, OpenMode mode, int busy_timeout_ms) {
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case OpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case OpenMode::Existing: flags |= SQLITE_OPEN_READWRITE; break;
        case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(sqlite_file_name(path).c_str(), &raw, flags, nullptr);
    Connection conn(raw);
    if (rc != SQLITE_OK) {
        throw_last_error(raw);
    }
    sqlite3_extended_result_codes(raw, 1);
    if (sqlite3_busy_timeout(raw, busy_timeout_ms) != SQLITE_OK ||
        sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK ||
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK) {
        throw_last_error(raw);
    }
    return conn;
}

Statement::Statement(Connection& conn, std::string_view sql) : handle_(conn.get()), bound_(conn.statement_bound()) {
    if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        throw_last_error(handle_);
    }
    if (!stmt_) {
        // Only white space or a comment: nothing to run is a bug of the caller's SQL.
        throw DbError("statement is empty", SQLITE_MISUSE);
    }
}

void Statement::check_bind(int rc) {
    if (rc != SQLITE_OK) {
        throw_last_error(handle_);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    check_bind(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check_bind(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    check_bind(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, Blob blob) {
    // A null pointer would bind NULL; an empty document must stay an empty BLOB.
    static const std::uint8_t empty = 0;
    const void* data = blob.bytes.empty() ? &empty : blob.bytes.data();
    check_bind(sqlite3_bind_blob64(stmt_, index, data, blob.bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    check_bind(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool Statement::step() {
    BoundCall call(bound_);
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    call.fail(handle_);
}

void Statement::step_one() {
    if (!step()) {
        throw DbError(kNoRows, 0);
    }
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() { sqlite3_reset(stmt_); }

void Statement::require_type(int col, int wanted) const {
    int type = sqlite3_column_type(stmt_, col);
    if (type == wanted || (wanted == SQLITE_FLOAT && type == SQLITE_INTEGER)) {
        return;
    }
    const char* name = sqlite3_column_name(stmt_, col);
    throw DbError("column " + std::to_string(col) + " (" + (name ? name : "?") + ") holds " + storage_class_name(type) +
                      ", expected " + storage_class_name(wanted),
                  0);
}

std::int64_t Statement::int64(int col) const {
    require_type(col, SQLITE_INTEGER);
    return sqlite3_column_int64(stmt_, col);
}

double Statement::real(int col) const {
    require_type(col, SQLITE_FLOAT);
    return sqlite3_column_double(stmt_, col);
}

std::string Statement::text(int col) const {
    require_type(col, SQLITE_TEXT);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::vector<std::uint8_t> Statement::blob(int col) const {
    require_type(col, SQLITE_BLOB);
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
    auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col));
    return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

std::optional<std::int64_t> Statement::opt_int64(int col) const {
    if (is_null(col)) {
        return std::nullopt;
    }
    return int64(col);
}

std::optional<std::string> Statement::opt_text(int col) const {
    if (is_null(col)) {
        return std::nullopt;
    }
    return text(col);
}

std::optional<std::vector<std::uint8_t>> Statement::opt_blob(int col) const {
    if (is_null(col)) {
        return std::nullopt;
    }
    return blob(col);
}

bool Connection::file_has_moved() const {
    int moved = 0;
    return sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

namespace {

// The stat part of a stamp, of the file and of its write-ahead log; false when the file cannot be
// looked at (a missing log counts as size and time 0).
bool stat_stamp(sqlite3* handle, FileWatch& w) {
    const char* name = sqlite3_db_filename(handle, "main");
    struct stat st {};
    if (!name || !*name || ::stat(name, &st) != 0) {
        return false;
    }
    auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    w.device = st.st_dev;
    w.inode = st.st_ino;
    w.size = st.st_size;
    w.mtime_ns = ns(st.st_mtim);
    w.ctime_ns = ns(st.st_ctim);
    const char* log = sqlite3_filename_wal(name);
    struct stat lst {};
    const bool has_log = log && *log && ::stat(log, &lst) == 0;
    w.wal_size = has_log ? lst.st_size : 0;
    w.wal_mtime_ns = has_log ? ns(lst.st_mtim) : 0;
    return true;
}

int note_commit(void* arg) {
    static_cast<FileWatch*>(arg)->wrote = true;
    return 0;
}

}  // namespace

void Connection::watch_file() {
    // A first read makes the log there is, so that its making is not taken for another's commit.
    sqlite3_exec(handle_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    watch_ = std::make_unique<FileWatch>();
    stat_stamp(handle_, *watch_);
    sqlite3_commit_hook(handle_, note_commit, watch_.get());
}

bool Connection::file_changed_outside() { return file_has_moved() || file_changed_in_place(); }

bool Connection::file_changed_in_place() {
    if (!watch_ || !handle_ || watch_->changed || file_has_moved()) {
        return watch_ && watch_->changed;
    }
    FileWatch now;
    const bool seen = stat_stamp(handle_, now);
    if (seen && now.device == watch_->device && now.inode == watch_->inode && now.size == watch_->size &&
        now.mtime_ns == watch_->mtime_ns && now.ctime_ns == watch_->ctime_ns) {
        return false;
    }
    // The file is not as this connection left it. Another SQLite connection commits through the
    // write-ahead log and its checkpoint then writes the file, a change SQLite's locks keep whole;
    // a copy over the file, a truncation or another program's rewrite leaves the log as it was.
    if (seen && now.wal_size > 0 && (now.wal_size != watch_->wal_size || now.wal_mtime_ns != watch_->wal_mtime_ns)) {
        *watch_ = now;
        return false;
    }
    watch_->changed = true;
    return true;
}

void Connection::note_own_writes() noexcept {
    if (!watch_ || !handle_ || !watch_->wrote || watch_->changed) {
        return;
    }
    stat_stamp(handle_, *watch_);
    watch_->wrote = false;
}

Transaction::Transaction(Connection& conn, Mode mode) : conn_(&conn), nested_(conn.in_transaction()) {
    if (nested_) {
        conn.exec("SAVEPOINT tlw_nested");
    } else {
        conn.exec(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    }
}

Transaction::~Transaction() {
    if (done_ || !conn_->in_transaction()) {
        return;
    }
    const char* undo = nested_ ? "ROLLBACK TO tlw_nested; RELEASE tlw_nested;" : "ROLLBACK";
    sqlite3_exec(conn_->get(), undo, nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    conn_->exec(nested_ ? "RELEASE tlw_nested" : "COMMIT");
    done_ = true;
}

}  // namespace tlw::db
