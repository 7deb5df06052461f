#pragma once
// Timed backups of the open project. After each stored chapter save, `maybe_start_backup` applies the
// due rule; a due backup records the new backup time and starts a detached thread that writes a
// compacted copy "backups/<stem>/<stem>-YYYY-MM-DD-HH-MM-SS.tlw" ("project-" and a hash of the
// whole file name stand for a stem that is missing, not text, "." or "..") beside the project file on a
// connection of its own, then thins that folder: every copy of the last seven rough days stays, and
// of each older day only the earliest copy.
//
// Time stamps are UTC, "YYYY-MM-DD-HH-MM-SS". Elapsed time is counted on a rough calendar of
// 365-day years and 30-day months (day number = y*365 + m*30 + d; seconds ignored), so 31 January
// and 1 February are the same rough day. The clock is injected everywhere for tests.
//
// The copy is written as "<name>.partial" and renamed to its backup name only once it is complete and
// synced, so a copy cut short (the process killed or ending) never bears a backup name; thinning
// sees only backup names, and the next backup removes a leftover partial copy.
//
// The copy is SQLite's VACUUM INTO on a connection of the job's own, opened without the create flag
// so that a project deleted meanwhile is never made again. It reads one consistent state of the file;
// because the open project runs with write-ahead logging, that read never holds up a chapter save.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace tlw::db {

/// Seconds since 1970-01-01 UTC.
using Clock = std::function<std::int64_t()>;

/// The system clock in whole seconds (0 before 1970).
std::int64_t system_unix_seconds();

/// The UTC time stamp text of `unix_seconds` ("2026-03-05-14-07-09"; year at least four digits).
std::string format_time_stamp(std::int64_t unix_seconds);

/// The current UTC time stamp text.
std::string chrono_now(const Clock& clock = system_unix_seconds);

/// Rough minute number of a time stamp text: none with fewer than six hyphen pieces or when one of
/// the first five is not "+"? digits or overflows.
std::optional<std::int64_t> parse_ts(std::string_view stamp);

/// Rough day number of a text beginning year-month-day, or none.
std::optional<std::int64_t> parse_date(std::string_view text);

/// |b - a| in rough minutes, or INT64_MAX when either text cannot be read.
std::int64_t time_diff_minutes(std::string_view a, std::string_view b);

/// Writes one copy of the project at `project_path`, then thins its backup folder. Returns the copy's
/// path; throws Error with "No parent directory", "mkdir failed: ...", "open source: ...",
/// "busy_timeout: ...", "backup path not valid UTF-8" or "vacuum into failed: ...".
/// Never creates the project file.
std::filesystem::path run_backup(const std::string& project_path, const Clock& clock = system_unix_seconds);

/// At a normal exit: waits up to `wait` for the copies this process is writing to finish, then stops
/// the ones still running and removes their temporary files, so no partial copy outlives the process.
void finish_backups(std::chrono::milliseconds wait);

/// How long a normal exit waits for a running backup before stopping it.
inline constexpr std::chrono::milliseconds kBackupExitWait{10000};

/// Thins a backup folder as of the clock's day; problems go to the log only.
void cleanup_old_backups(const std::filesystem::path& folder, const Clock& clock = system_unix_seconds);

/// What the schedule needs besides the connection; tests replace both.
struct BackupEnv {
    Clock clock = system_unix_seconds;
    /// Starts the job; the default runs it on a detached thread whose failure is only logged.
    std::function<void(std::function<void()>)> start = nullptr;
};

/// The backup schedule after a stored chapter save: when the interval is positive and has passed
/// since the last backup (or there was none, or it cannot be read), stores the new backup time, asks
/// `project_path` for the open project's path (none: skip) and starts `run_backup` on it. Never
/// throws; returns true when a job was started.
bool maybe_start_backup(Connection& conn, const std::function<std::optional<std::string>()>& project_path,
                        const BackupEnv& env = {});

}  // namespace tlw::db
