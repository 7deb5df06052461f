#include "db/connection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "db/log.hpp"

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
    [[noreturn]] void fail(sqlite3* handle, const FileWatch* watch) const {
        if (b_ && b_->expired) {
            throw DbError(kDidNotAnswer, SQLITE_INTERRUPT);
        }
        // A commit the file's watch refused fails with SQLite's words for a refused commit.
        if (watch && watch->changed) {
            throw DbError(kFileChangedOutside, sqlite3_extended_errcode(handle));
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
    if (!handle_ && watch_ && watch_->changed) {
        throw DbError(kFileChangedOutside, SQLITE_MISUSE);  // let go of (`retire`)
    }
    std::string sql(batch);
    BoundCall call(bound_.get());
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        call.fail(handle_, watch_.get());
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
    busy_timeout_ms_ = busy_timeout_ms;
    if (wal_while_open_) {
        sqlite3_exec(handle_, "PRAGMA wal_autocheckpoint = 1", nullptr, nullptr, nullptr);
    }
}

void Connection::leave_wal() noexcept {
    // Another connection still open (a running backup, the next connection to the same file) keeps
    // the file in write-ahead mode; the last one to close folds the log back in.
    sqlite3_busy_timeout(handle_, 0);
    // The file was just found as this connection left it; the switch itself removes the log first.
    sqlite3_commit_hook(handle_, nullptr, nullptr);
    sqlite3_wal_hook(handle_, nullptr, nullptr);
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

Statement::Statement(Connection& conn, std::string_view sql)
    : handle_(conn.get()), bound_(conn.statement_bound()), watch_(conn.watch()) {
    if (!handle_ && watch_ && watch_->changed) {
        throw DbError(kFileChangedOutside, SQLITE_MISUSE);  // let go of (`Connection::retire`)
    }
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
    call.fail(handle_, watch_);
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

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

StatStamp stamp_of(const std::string& path) {
    StatStamp f;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return f;
    }
    f.present = true;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.mtime_ns = nanoseconds(st.st_mtim);
    f.ctime_ns = nanoseconds(st.st_ctim);
    return f;
}

bool same_file(const StatStamp& a, const StatStamp& b) {
    return a.present == b.present && a.device == b.device && a.inode == b.inode;
}

bool same_contents_stamp(const StatStamp& a, const StatStamp& b) {
    return same_file(a, b) && a.size == b.size && a.mtime_ns == b.mtime_ns && a.ctime_ns == b.ctime_ns;
}

std::string main_name(sqlite3* handle) {
    const char* name = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    return name ? name : "";
}

std::string side_name(const std::string& main, const char* suffix) { return main.empty() ? "" : main + suffix; }

std::uint32_t index_u32(const LogIndex& index, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, index.header + offset, sizeof v);
    return v;
}

// Fields of the index header (SQLite's WAL-index header, native byte order).
std::uint32_t frames_in_log(const LogIndex& index) { return index_u32(index, 16); }
std::uint32_t pages_in_file(const LogIndex& index) { return index_u32(index, 20); }
const std::uint8_t* log_salts(const LogIndex& index) { return index.header + 32; }
std::int64_t page_size(const LogIndex& index) {
    std::uint16_t v = 0;
    std::memcpy(&v, index.header + 14, sizeof v);
    return (v & 0xfe00) + (std::int64_t{v & 0x0001} << 16);
}

// Holds the log's write, checkpoint and recovery locks of the shared index while a check between
// commands reads the files, so another SQLite connection's commit or checkpoint is never judged half
// done: its log pages written but its index not yet, or its pages copied back but not yet counted.
// While another connection holds one of them, the check waits for the next look.
class LogWriteLocks {
public:
    explicit LogWriteLocks(sqlite3* handle) {
        sqlite3_file* file = nullptr;
        if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap || !file->pMethods->xShmLock) {
            return;
        }
        volatile void* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region) {
            return;
        }
        file_ = file;
        held_ = file->pMethods->xShmLock(file, 0, kLocks, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK;
    }
    ~LogWriteLocks() {
        if (held_) {
            file_->pMethods->xShmLock(file_, 0, kLocks, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
        }
    }
    LogWriteLocks(const LogWriteLocks&) = delete;
    LogWriteLocks& operator=(const LogWriteLocks&) = delete;

    // Another connection is writing, checkpointing or recovering the log right now.
    bool busy() const { return file_ && !held_; }

private:
    static constexpr int kLocks = 3;  // the write, checkpoint and recovery slots, in that order from 0
    sqlite3_file* file_ = nullptr;
    bool held_ = false;
};

// Reads the log's shared index as this connection maps it (its own memory, whatever is at the name
// now). SQLite writes the header's second copy first and its first copy last, so the two agree only
// when no writer is between them.
bool read_index(sqlite3* handle, LogIndex& out) {
    sqlite3_file* file = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap) {
        return false;
    }
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region) {
        return false;
    }
    const volatile std::uint8_t* shared = static_cast<const volatile std::uint8_t*>(region);
    for (int attempt = 0; attempt < 10000; ++attempt) {
        std::uint8_t first[48];
        std::uint8_t second[48];
        for (std::size_t i = 0; i < 48; ++i) {
            first[i] = shared[i];
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        for (std::size_t i = 0; i < 48; ++i) {
            second[i] = shared[48 + i];
        }
        std::uint8_t backfilled[4];
        for (std::size_t i = 0; i < 4; ++i) {
            backfilled[i] = shared[96 + i];
        }
        if (std::memcmp(first, second, sizeof first) == 0 && first[12] != 0) {
            out.valid = true;
            std::memcpy(out.header, first, sizeof first);
            std::memcpy(&out.backfilled, backfilled, sizeof backfilled);
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

bool same_index(const LogIndex& a, const LogIndex& b) {
    return a.valid == b.valid && std::memcmp(a.header, b.header, sizeof a.header) == 0 && a.backfilled == b.backfilled;
}

std::uint32_t big_endian_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// True when the log at `path` is the log `index` describes: its header and its last frame carry
// the index's salts, and that frame the index's running checksum. A log copied from another file
// carries salts of its own.
bool log_matches_index(const std::string& path, const LogIndex& index) {
    const std::uint32_t frames = frames_in_log(index);
    if (frames == 0) {
        return true;
    }
    const std::int64_t frame_size = 24 + page_size(index);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::uint8_t head[32] = {};
    std::uint8_t frame[24] = {};
    const off_t last = static_cast<off_t>(32 + (std::int64_t{frames} - 1) * frame_size);
    const bool read =
        ::pread(fd, head, sizeof head, 0) == sizeof head && ::pread(fd, frame, sizeof frame, last) == sizeof frame;
    ::close(fd);
    return read && std::memcmp(head + 16, log_salts(index), 8) == 0 &&
           std::memcmp(frame + 8, log_salts(index), 8) == 0 && big_endian_u32(frame + 16) == index_u32(index, 24) &&
           big_endian_u32(frame + 20) == index_u32(index, 28);
}

// The salts at the head of the log at `path` are `index`'s: the log is this connection's own.
bool log_head_matches(const std::string& path, const LogIndex& index) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::uint8_t head[32] = {};
    const bool read = ::pread(fd, head, sizeof head, 0) == sizeof head;
    ::close(fd);
    return read && std::memcmp(head + 16, log_salts(index), 8) == 0;
}

// When the file is looked at: between uses of the connection, in its own commit before anything is
// written (its uncommitted pages may already sit in the log), or right after its commit was written
// to the log (the index then counts it).
enum class Moment { Between, BeforeOwnCommit, AfterOwnCommit };

// True when the file, its log and the log's index are as the watch left them, or changed only as
// SQLite's own commits and checkpoints change them.
bool as_left(const FileWatch& w, Moment moment) {
    const std::string name = main_name(w.handle);
    const StatStamp file = stamp_of(name);
    if (!file.present || !same_file(file, w.file)) {
        return false;
    }
    const bool file_same = same_contents_stamp(file, w.file);
    if (!w.wal_mode) {
        // In the rollback journal this connection's commit writes the file itself.
        return moment != Moment::Between || file_same;
    }
    const std::string log = side_name(name, "-wal");
    const StatStamp wal = stamp_of(log);
    if (!same_file(wal, w.wal) || !same_file(stamp_of(side_name(name, "-shm")), w.shm)) {
        return false;
    }
    LogIndex index;
    if (!read_index(w.handle, index)) {
        return false;
    }
    const bool index_same = same_index(index, w.index);
    const bool wal_same = wal.size == w.wal.size && wal.mtime_ns == w.wal.mtime_ns;
    if (file_same && index_same && (wal_same || moment == Moment::BeforeOwnCommit)) {
        return true;
    }
    if (!file_same) {
        // Only a checkpoint writes the main file of a database in write-ahead mode, and the index
        // counts each: frames copied back, or a log begun anew (new salts) once all were.
        const bool checkpointed =
            index.backfilled != w.index.backfilled || std::memcmp(log_salts(index), log_salts(w.index), 8) != 0;
        if (!checkpointed) {
            return false;
        }
        // Once every frame is back, the file is exactly as many pages as the database.
        if (index.backfilled >= frames_in_log(index) &&
            file.size != std::int64_t{pages_in_file(index)} * page_size(index)) {
            return false;
        }
    }
    if (index_same && !wal_same && moment != Moment::BeforeOwnCommit) {
        return false;  // the log was written, but by no SQLite commit
    }
    return log_matches_index(log, index);
}

void stamp(FileWatch& w) {
    const std::string name = main_name(w.handle);
    w.file = stamp_of(name);
    if (w.wal_mode) {
        w.wal = stamp_of(side_name(name, "-wal"));
        w.shm = stamp_of(side_name(name, "-shm"));
        w.index = LogIndex{};
        read_index(w.handle, w.index);
    }
}

// Copies this connection's commits from the log into the main file and empties the log, without
// waiting for anyone: a reader still on an older state (a running backup) leaves the rest of the log
// for a later checkpoint. Then takes the file as it now stands.
void checkpoint_and_stamp(FileWatch& w) {
    sqlite3_busy_timeout(w.handle, 0);
    sqlite3_wal_checkpoint_v2(w.handle, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(w.handle, w.busy_timeout_ms);
    stamp(w);
    // A copy put over the file while the checkpoint wrote leaves a file of another size.
    if (w.index.valid && w.index.backfilled >= frames_in_log(w.index) &&
        w.file.size != std::int64_t{pages_in_file(w.index)} * page_size(w.index)) {
        w.changed = true;
    }
}

int before_commit(void* arg) {
    auto* w = static_cast<FileWatch*>(arg);
    if (w->changed || !as_left(*w, Moment::BeforeOwnCommit)) {
        w->changed = true;
        return 1;  // SQLite rolls the transaction back
    }
    w->wrote = !w->wal_mode;
    return 0;
}

int after_commit(void* arg, sqlite3*, const char*, int) {
    auto* w = static_cast<FileWatch*>(arg);
    if (w->commit_written) {
        w->commit_written();
    }
    if (w->changed || !as_left(*w, Moment::AfterOwnCommit)) {
        // Committed into this connection's log only; the statement fails.
        w->changed = true;
        return SQLITE_ABORT;
    }
    checkpoint_and_stamp(*w);
    return w->changed ? SQLITE_ABORT : SQLITE_OK;
}

void after_rollback(void* arg) { static_cast<FileWatch*>(arg)->rolled_back = true; }

}  // namespace

void Connection::watch_file(SideFiles side_files) {
    // A first read makes the log and its index, so that their making is not taken for a change.
    sqlite3_exec(handle_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    watch_ = std::make_unique<FileWatch>();
    FileWatch& w = *watch_;
    w.handle = handle_;
    w.wal_mode = journal_mode(handle_, "PRAGMA journal_mode") == "wal";
    w.busy_timeout_ms = busy_timeout_ms_;
    w.owns_side_files = side_files == SideFiles::Own;
    stamp(w);
    sqlite3_commit_hook(handle_, before_commit, &w);
    sqlite3_rollback_hook(handle_, after_rollback, &w);
    if (w.wal_mode) {
        // Replaces SQLite's automatic checkpoint: each commit is checked, then checkpointed.
        sqlite3_wal_hook(handle_, after_commit, &w);
    }
}

bool Connection::file_changed_outside() {
    if (!watch_) {
        return handle_ && file_has_moved();
    }
    if (watch_->changed || !handle_) {
        return watch_->changed;
    }
    if (file_has_moved()) {
        watch_->changed = true;
        return true;
    }
    std::optional<LogWriteLocks> locks;
    if (watch_->wal_mode) {
        locks.emplace(handle_);
        if (locks->busy()) {
            return false;
        }
    }
    if (!as_left(*watch_, Moment::Between)) {
        watch_->changed = true;
    } else if (watch_->wal_mode) {
        stamp(*watch_);  // another connection's commit or checkpoint, taken as the file's state
    }
    return watch_->changed;
}

void Connection::note_own_writes() noexcept {
    if (!watch_ || !handle_ || watch_->changed) {
        return;
    }
    FileWatch& w = *watch_;
    if (w.wal_mode && w.rolled_back) {
        // A transaction given up may leave its uncommitted pages in the log, which the index never
        // counts: the log's new size is this connection's own.
        if (as_left(w, Moment::BeforeOwnCommit)) {
            w.wal = stamp_of(side_name(main_name(handle_), "-wal"));
        } else {
            w.changed = true;
        }
    }
    w.rolled_back = false;
    if (w.wrote && !w.wal_mode) {
        stamp(w);
    }
    w.wrote = false;
}

void Connection::close_without_checkpoint() noexcept {
    sqlite3_commit_hook(handle_, nullptr, nullptr);
    sqlite3_rollback_hook(handle_, nullptr, nullptr);
    sqlite3_wal_hook(handle_, nullptr, nullptr);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    wal_while_open_ = false;
}

namespace {

std::string utc_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &tm);
    return text;
}

// A name beside `main` for the changes its log alone held: "<stem>-recovered-<UTC time>.tlw",
// numbered when taken.
std::string recovery_name(const std::string& main) {
    std::filesystem::path path(main);
    std::string stem = path.stem().string();
    std::string base = (path.parent_path() / (stem + "-recovered-" + utc_stamp())).string();
    std::string name = base + ".tlw";
    for (int n = 2; std::filesystem::exists(name) || std::filesystem::exists(name + "-wal"); ++n) {
        name = base + "-" + std::to_string(n) + ".tlw";
    }
    return name;
}

}  // namespace

void Connection::retire() noexcept {
    if (!watch_ || !handle_) {
        return;
    }
    FileWatch& w = *watch_;
    w.changed = true;
    const std::string name = main_name(handle_);
    LogIndex last;
    const bool logged = w.wal_mode && read_index(handle_, last);
    sqlite3_commit_hook(handle_, nullptr, nullptr);
    sqlite3_wal_hook(handle_, nullptr, nullptr);
    // Commits this connection's log holds and the main file does not (a save the check refused,
    // a checkpoint a reader held back) can still be read whole when the main file itself was only
    // moved away or renamed over: its own descriptor still reads it. Written into a file in place
    // instead, they could no longer be read: they go with the log.
    if (w.owns_side_files && logged && last.backfilled < frames_in_log(last) && file_has_moved()) {
        try {
            std::string target = recovery_name(name);
            Statement copy(*this, "VACUUM INTO ?1");
            copy.bind(1, sqlite_file_name(target));
            copy.run();
            w.kept_changes = target;
            log(LogLevel::Warn, "tlw::db::connection",
                "[project] the file was replaced outside; its last changes were kept in " + target);
        } catch (const std::exception&) {
        }
    }
    close_without_checkpoint();
    if (w.owns_side_files && w.wal_mode) {
        // Only this connection's own log and index go: the same file, and for the log still the
        // log this connection wrote (empty, or under its salts). A log copied in with a new file
        // belongs to that file.
        const StatStamp wal = stamp_of(side_name(name, "-wal"));
        if (wal.present && same_file(wal, w.wal) &&
            (wal.size == 0 || (logged && log_head_matches(side_name(name, "-wal"), last)))) {
            ::unlink(side_name(name, "-wal").c_str());
        }
        if (same_file(stamp_of(side_name(name, "-shm")), w.shm) && w.shm.present) {
            ::unlink(side_name(name, "-shm").c_str());
        }
    }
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
