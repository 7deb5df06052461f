#include "db/project_files.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.hpp"
#include "db/active_book.hpp"
#include "db/project_hold.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::db {
namespace {

std::optional<std::string> trimmed_or_none(std::string_view text) {
    auto t = text_utils::trim_white(text);
    if (t.empty()) {
        return std::nullopt;
    }
    return std::string(t);
}

std::string slashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

}  // namespace

std::string file_stem_or(const std::string& path, std::string_view fallback) {
    std::filesystem::path p(path);
    std::string name = p.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return std::string(fallback);
    }
    std::string stem = p.stem().string();
    if (stem.empty() || !text_utils::is_valid_utf8(stem)) {
        return std::string(fallback);
    }
    return stem;
}

namespace {

// The card of an open read-only connection; each failing read falls back as far as it can.
ProjectCardInfo card_info(Connection& conn) {
    ProjectCardInfo info;
    std::int64_t count = 0;
    try {
        count = query_int64(conn, "SELECT COUNT(*) FROM books");
    } catch (const DbError&) {
        count = 0;
    }
    info.book_count = count < 1 ? 1 : count;

    if (count >= 2) {
        try {
            if (auto series = get_project_setting(conn, "series_title")) {
                if (auto title = trimmed_or_none(*series)) {
                    info.title = title;
                    return info;
                }
            }
        } catch (const DbError&) {
        }
    }
    try {
        std::int64_t id = active_book_id(conn);
        Statement st(conn, "SELECT title FROM books WHERE id = ?1");
        st.bind(1, id);
        st.step_one();
        info.title = trimmed_or_none(st.text(0));
        return info;
    } catch (const DbError&) {
    }
    try {
        if (auto legacy = get_project_setting(conn, "book_title")) {
            info.title = trimmed_or_none(*legacy);
        }
    } catch (const DbError&) {
    }
    return info;
}

// A card read that ran out of time answers that, never a fallback made of the reads it cut short.
void throw_if_out_of_time(const Connection& conn) {
    if (conn.statement_bound() && conn.statement_bound()->expired) {
        throw DbError(kDidNotAnswer, SQLITE_INTERRUPT);
    }
}

}  // namespace

ProjectCardInfo project_card_info(const std::string& path, const CardClock& now) {
    Connection conn;
    try {
        conn = open_database(path, OpenMode::ReadOnly);
    } catch (const DbError&) {
        return ProjectCardInfo{};
    }
    conn.bound_whole_life(kCardReadLimit, now);
    ProjectCardInfo info = card_info(conn);
    throw_if_out_of_time(conn);
    return info;
}

std::optional<BookCoverData> project_cover(const std::string& path, const CardClock& now) {
    Connection conn;
    try {
        conn = open_database(path, OpenMode::ReadOnly);
    } catch (const DbError&) {
        return std::nullopt;
    }
    conn.bound_whole_life(kCardReadLimit, now);
    std::optional<BookCoverData> cover;
    try {
        cover = read_card_cover(conn, path);
    } catch (const DbError&) {
        cover.reset();
    }
    throw_if_out_of_time(conn);
    return cover;
}

bool same_project_file(const std::string& a, const std::string& b) {
    if (slashes(a) == slashes(b)) {
        return true;
    }
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

Connection open_project_file(const std::string& path) {
    Connection conn = open_database(path, OpenMode::Create);
    // A file can make a statement endless (a trigger of its own); no command waits on it for ever.
    conn.bound_statements(kStatementDeadline);
    // The first book is made in the schema's transaction: an open that fails changes nothing.
    init_schema(conn, [&] { ensure_books(conn, file_stem_or(path, "Book 1")); });
    conn.use_wal_while_open();
    // The log starts empty: whatever a log found beside the file held is now in the file itself.
    sqlite3_exec(conn.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    conn.watch_file();
    return conn;
}

void check_project_file_name(const std::string& path) {
    if (!std::filesystem::path(checked_path_text(path)).filename().string().ends_with(".tlw")) {
        throw Error("not a project file: " + path);
    }
}

void check_project_file_kind(const std::string& path) {
    if (non_regular_file(sqlite_file_name(checked_path_text(path)))) {
        throw Error("not a project file: " + path);
    }
}

void check_project_file_not_empty(const std::string& path) {
    const std::string name = sqlite_file_name(checked_path_text(path));
    struct stat st {};
    struct stat log {};
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        !(::stat((name + "-wal").c_str(), &log) == 0 && log.st_size > 0)) {
        throw Error(kProjectFileEmpty + path);
    }
}

void check_project_file_writable(const std::string& path) {
    std::filesystem::path name(sqlite_file_name(checked_path_text(path)));
    auto refused = [](const std::filesystem::path& p) {
        return ::access(p.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
    };
    struct stat st {};
    bool exists = ::stat(name.c_str(), &st) == 0;
    if ((exists && refused(name)) || refused(name.parent_path())) {
        throw Error("The project file " + path + " is read-only");
    }
}

void check_not_project_file(const std::string& path) {
    const std::string name = sqlite_file_name(checked_path_text(path));
    const std::string file = std::filesystem::path(name).filename().string();
    bool project = false;
    for (const char* suffix : {".tlw", ".tlw-wal", ".tlw-shm", ".tlw-journal"}) {
        project = project || file.ends_with(suffix);
    }
    // Non-blocking: a named pipe at the path must not stall the check.
    int fd = project ? -1 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        unsigned char head[16] = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, head, sizeof head) == sizeof head) {
            static constexpr unsigned char kDatabase[16] = "SQLite format 3";
            const std::uint32_t magic = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                                        (std::uint32_t{head[2]} << 8) | head[3];
            project = std::memcmp(head, kDatabase, sizeof head) == 0 || (magic | 1) == 0x377f0683u;
        }
        ::close(fd);
    }
    if (project) {
        throw Error("Cannot write over a project file: " + path);
    }
}

void delete_project_file(const std::string& path, const Sleeper& sleep) {
    check_project_file_name(path);
    // Held from here to the end: no other process opens the file while it goes, and a file another
    // process has open is refused before anything is deleted. Letting go of the deleted file's hold
    // closes its descriptor.
    ProjectHold hold = hold_project_file_to_delete(path);
    int last_error = 0;
    bool deleted = false;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
            deleted = true;
            break;
        }
        last_error = errno;
        sleep(std::chrono::milliseconds(30 * attempt));
    }
    if (!deleted) {
        throw Error("failed to delete " + path + ": " + std::strerror(last_error));
    }
    // A hot journal left beside the name would be rolled into the next project created under it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::unlink((path + suffix).c_str());
    }
}

}  // namespace tlw::db
