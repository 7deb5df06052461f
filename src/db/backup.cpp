#include "db/backup.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "db/log.hpp"
#include "db/settings.hpp"
#include "text_utils/numbers.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::db {
namespace {

constexpr std::string_view kTarget = "tlw::db::backup";

std::vector<std::string_view> split_hyphens(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find('-', start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// "+"? digits, within signed 64 bits: a "-" separates the pieces, so it cannot be a sign.
std::optional<std::int64_t> parse_piece(std::string_view piece) {
    return text_utils::parse_int64(piece, text_utils::Sign::PlusOnly);
}

// Rough numbers use checked arithmetic: absurd years make the text unreadable instead of wrapping.
std::optional<std::int64_t> rough(std::initializer_list<std::pair<std::int64_t, std::int64_t>> terms) {
    std::int64_t sum = 0;
    for (auto [value, factor] : terms) {
        std::int64_t product = 0;
        if (__builtin_mul_overflow(value, factor, &product) || __builtin_add_overflow(sum, product, &sum)) {
            return std::nullopt;
        }
    }
    return sum;
}

std::optional<std::int64_t> rough_day(std::int64_t year, std::int64_t month, std::int64_t day) {
    return rough({{year, 365}, {month, 30}, {day, 1}});
}

// The name of the project's backup folder and copies: its file's stem. When that would not name a
// folder of its own ("." and ".." are the folders around it) or is not text, "project" followed by a
// hyphen and 16 hex digits of a hash of the whole file name: each such project gets a folder of its
// own, never that of a project named "project.tlw", whose thinning would delete the other's copies.
std::string backup_stem(const std::filesystem::path& project) {
    std::string stem = project.stem().string();
    if (stem.empty() || stem == "." || stem == ".." || stem.find('/') != std::string::npos ||
        !text_utils::is_valid_utf8(stem)) {
        std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64 bits: stable across builds and runs
        for (unsigned char c : project.filename().string()) {
            hash = (hash ^ c) * 0x100000001b3u;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        return "project-" + std::string(hex);
    }
    return stem;
}

void log_warning(const std::string& text) { log(LogLevel::Warn, kTarget, text); }

// A copy is written under its backup name with this added, and renamed to the backup name only once
// it is complete and on disk: a copy cut short never bears a backup name.
constexpr std::string_view kPartial = ".partial";

// The copies this process is writing: their temporary paths and the connections they read from.
struct Running {
    std::mutex mutex;
    std::condition_variable done;
    std::map<std::filesystem::path, sqlite3*> copies;
};

Running& running() {
    static Running r;
    return r;
}

// Enters one copy in `running()` for its lifetime.
class RunningCopy {
public:
    RunningCopy(std::filesystem::path partial, sqlite3* conn) : partial_(std::move(partial)) {
        std::lock_guard lock(running().mutex);
        running().copies.emplace(partial_, conn);
    }
    ~RunningCopy() {
        std::lock_guard lock(running().mutex);
        running().copies.erase(partial_);
        running().done.notify_all();
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

private:
    std::filesystem::path partial_;
};

// A temporary copy with its journal side files.
void remove_partial(const std::filesystem::path& partial) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::remove(partial.string() + suffix, ec);
    }
}

// Temporary copies left in `folder` by a backup that never finished (the process was killed), except
// the ones this process is writing.
void remove_leftover_copies(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::size_t at = name.rfind(std::string(".tlw") + std::string(kPartial));
        if (at != std::string::npos) {
            leftovers.push_back(folder / name.substr(0, at + 4 + kPartial.size()));
        }
    }
    std::lock_guard lock(running().mutex);
    for (const auto& partial : leftovers) {
        if (!running().copies.contains(partial)) {
            remove_partial(partial);
        }
    }
}

// Puts the complete copy on disk, then gives it its backup name (never over an existing file) and
// puts the name on disk. Returns the failure text, empty on success.
std::string put_in_place(const std::filesystem::path& partial, const std::filesystem::path& destination) {
    int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        std::string text = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return text;
    }
    ::close(fd);
    if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
        return errno == EEXIST ? "output file already exists" : std::strerror(errno);
    }
    int dir = ::open(destination.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void start_detached(std::function<void()> job) {
    try {
        spawn_thread(std::move(job)).detach();
    } catch (const std::system_error& e) {
        log_warning(std::string("[backup] failed: ") + e.what());
    }
}

}  // namespace

std::int64_t system_unix_seconds() {
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return seconds < 0 ? 0 : seconds;
}

std::string format_time_stamp(std::int64_t unix_seconds) {
    if (unix_seconds < 0) {
        unix_seconds = 0;
    }
    std::int64_t days = unix_seconds / 86400;
    std::int64_t secs = unix_seconds % 86400;
    // Days to the proleptic Gregorian date, in 400-year eras.
    std::int64_t z = days + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) {
        ++year;
    }
    char out[64];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld-%02lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return out;
}

std::string chrono_now(const Clock& clock) { return format_time_stamp(clock()); }

std::optional<std::int64_t> parse_ts(std::string_view stamp) {
    auto pieces = split_hyphens(stamp);
    if (pieces.size() < 6) {
        return std::nullopt;
    }
    std::int64_t v[5];
    for (int i = 0; i < 5; ++i) {
        auto value = parse_piece(pieces[i]);
        if (!value) {
            return std::nullopt;
        }
        v[i] = *value;
    }
    auto day = rough_day(v[0], v[1], v[2]);
    if (!day) {
        return std::nullopt;
    }
    return rough({{*day, 1440}, {v[3], 60}, {v[4], 1}});
}

std::optional<std::int64_t> parse_date(std::string_view text) {
    auto pieces = split_hyphens(text);
    if (pieces.size() < 3) {
        return std::nullopt;
    }
    auto y = parse_piece(pieces[0]);
    auto m = parse_piece(pieces[1]);
    auto d = parse_piece(pieces[2]);
    if (!y || !m || !d) {
        return std::nullopt;
    }
    return rough_day(*y, *m, *d);
}

std::int64_t time_diff_minutes(std::string_view a, std::string_view b) {
    auto ta = parse_ts(a);
    auto tb = parse_ts(b);
    std::int64_t diff = 0;
    if (!ta || !tb || __builtin_sub_overflow(*tb, *ta, &diff) || diff == std::numeric_limits<std::int64_t>::min()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return diff < 0 ? -diff : diff;
}

std::filesystem::path run_backup(const std::string& project_path, const Clock& clock) {
    std::filesystem::path project(project_path);
    if (project_path.empty() || project == project.root_path()) {
        throw Error("No parent directory");
    }
    std::string stem = backup_stem(project);
    std::filesystem::path folder = project.parent_path() / "backups" / stem;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw Error("mkdir failed: " + ec.message());
    }
    std::filesystem::path destination = folder / (stem + "-" + chrono_now(clock) + ".tlw");
    std::filesystem::path partial = destination.string() + std::string(kPartial);

    Connection source;
    try {
        source = open_database(project_path, OpenMode::Existing, 10000);
    } catch (const DbError& e) {
        throw Error(std::string("open source: ") + e.what());
    }
    // When the project is closed while the copy runs, this is the last connection: it returns the
    // file to its rollback journal on closing, as the project's own connection would have.
    try {
        Statement mode(source, "PRAGMA journal_mode");
        if (mode.step() && mode.opt_text(0) == std::optional<std::string>("wal")) {
            source.use_wal_while_open(10000);
        }
        // Should the project's file be replaced while the copy runs, closing must not write into
        // the file put in its place.
        source.watch_file(SideFiles::Leave);
    } catch (const DbError&) {
        // An unreadable file fails the copy below with its own message.
    }
    std::string target = partial.string();
    if (!text_utils::is_valid_utf8(target)) {
        throw Error("backup path not valid UTF-8");
    }
    if (std::filesystem::exists(destination, ec)) {
        throw Error("vacuum into failed: output file already exists");
    }
    {
        RunningCopy running(partial, source.get());
        remove_leftover_copies(folder);
        try {
            Statement vacuum(source, "VACUUM INTO ?1");
            vacuum.bind(1, sqlite_file_name(target));
            vacuum.run();
        } catch (const DbError& e) {
            remove_partial(partial);
            throw Error(std::string("vacuum into failed: ") + e.what());
        }
        if (std::string failure = put_in_place(partial, destination); !failure.empty()) {
            remove_partial(partial);
            throw Error("vacuum into failed: " + failure);
        }
    }
    source.close();
    log(LogLevel::Info, kTarget, "[backup] created: " + destination.string());
    cleanup_old_backups(folder, clock);
    return destination;
}

void finish_backups(std::chrono::milliseconds wait) {
    Running& r = running();
    std::unique_lock lock(r.mutex);
    if (r.done.wait_for(lock, wait, [&] { return r.copies.empty(); })) {
        return;
    }
    for (const auto& [partial, conn] : r.copies) {
        sqlite3_interrupt(conn);
        remove_partial(partial);
        log_warning("[backup] stopped unfinished at exit: " + partial.string());
    }
}

void cleanup_old_backups(const std::filesystem::path& folder, const Clock& clock) {
    std::string today = chrono_now(clock);
    if (split_hyphens(today).size() < 3) {
        return;
    }
    auto today_day = parse_date(std::string_view(today).substr(0, 10));
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return;
    }
    // date text -> (sort key, path)
    std::map<std::string, std::vector<std::pair<std::string, std::filesystem::path>>> old_days;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::string name = it->path().filename().string();
        if (name.size() <= 3 || !name.ends_with(".tlw")) {
            continue;
        }
        std::string_view stem(name);
        while (stem.ends_with(".tlw")) {
            stem.remove_suffix(4);
        }
        auto pieces = split_hyphens(stem);
        if (pieces.size() < 6) {
            continue;
        }
        auto n = pieces.size();
        std::string date =
            std::string(pieces[n - 6]) + "-" + std::string(pieces[n - 5]) + "-" + std::string(pieces[n - 4]);
        std::string key = date + "-" + std::string(pieces[n - 3]) + "-" + std::string(pieces[n - 2]) + "-" +
                          std::string(pieces[n - 1]);
        auto file_day = parse_date(date);
        if (!file_day || !today_day) {
            continue;
        }
        std::int64_t age = *today_day - *file_day;
        if (age >= -7 && age <= 7) {
            continue;
        }
        old_days[date].emplace_back(key, it->path());
    }
    for (auto& [date, copies] : old_days) {
        if (copies.size() < 2) {
            continue;
        }
        std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 1; i < copies.size(); ++i) {
            const auto& path = copies[i].second;
            std::error_code rm;
            if (std::filesystem::remove(path, rm) && !rm) {
                log(LogLevel::Info, kTarget, "[backup] cleaned up old backup: " + path.string());
            } else {
                if (!rm) {
                    rm = std::make_error_code(std::errc::no_such_file_or_directory);
                }
                log_warning("[backup] cleanup failed for " + path.string() + ": " + rm.message());
            }
        }
    }
}

bool maybe_start_backup(Connection& conn, const std::function<std::optional<std::string>()>& project_path,
                        const BackupEnv& env) {
    BackupSettings settings;
    try {
        settings = get_backup_settings(conn);
    } catch (const DbError&) {
        return false;
    }
    if (settings.interval_minutes <= 0) {
        return false;
    }
    std::string now = chrono_now(env.clock);
    if (!settings.last_backup_at.empty() &&
        time_diff_minutes(settings.last_backup_at, now) < settings.interval_minutes) {
        return false;
    }
    try {
        set_last_backup_at(conn, now);
    } catch (const DbError&) {
        // A failing backup is retried only after a full interval; a failing record just means sooner.
    }
    std::optional<std::string> path;
    try {
        path = project_path();
    } catch (const Error&) {
        return false;
    }
    if (!path) {
        return false;
    }
    Clock clock = env.clock;
    auto job = [path = *path, clock] {
        try {
            run_backup(path, clock);
        } catch (const Error& e) {
            log_warning(std::string("[backup] failed: ") + e.what());
        }
    };
    if (env.start) {
        env.start(job);
    } else {
        start_detached(job);
    }
    return true;
}

}  // namespace tlw::db
