#pragma once
// Project files: the `.tlw` file with its side files, the default title of a new project's first
// book, deletion with retries, and the two read-only card queries of the home page, which open a
// project on a short-lived read-only connection of their own and never fail.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_io.hpp"
#include "db/cover.hpp"

namespace tlw::db {

/// What a home-page card shows instead of the file name, and the number of books (at least 1).
struct ProjectCardInfo {
    std::optional<std::string> title;
    std::int64_t book_count = 1;
};

/// {"title": text or null, "book_count": n}
json to_json(const ProjectCardInfo& info);

/// The file name of `path` without its last extension ("Harbour.tlw" gives "Harbour"), or
/// `fallback` when there is no file name or it is not valid UTF-8.
std::string file_stem_or(const std::string& path, std::string_view fallback);

/// How long the reads of one project card may take in all. A real card takes a few milliseconds;
/// only a file made to never answer (an endless view in place of a table) meets the bound, and the
/// home page, whose requests run one at a time, goes on with the next card.
inline constexpr std::chrono::milliseconds kCardReadLimit{5000};

/// The clock the card reads are bounded on (tests pass their own).
using CardClock = std::function<std::chrono::steady_clock::time_point()>;

/// The card text of the project at `path`; a file that cannot be opened or read gives
/// {null, 1}, and each failing read falls back as far as it can. Throws DbError(kDidNotAnswer) when
/// the reads take longer than kCardReadLimit on `now`.
ProjectCardInfo project_card_info(
    const std::string& path, const CardClock& now = [] { return std::chrono::steady_clock::now(); });

/// The cover of the project at `path`, read on a read-only connection; none on any failure, and
/// none for a cover longer than max_card_cover_bytes, which is never read (see read_card_cover). Throws
/// DbError(kDidNotAnswer) when the reads take longer than kCardReadLimit on `now`.
std::optional<BookCoverData> project_cover(
    const std::string& path, const CardClock& now = [] { return std::chrono::steady_clock::now(); });

/// True when `a` and `b` name the same project file: equal once backslashes are read as slashes,
/// or both exist and are the same file.
bool same_project_file(const std::string& a, const std::string& b);

/// Opens (creating when missing) the project at `path`, brings its schema up to date, makes sure it
/// holds a book, titled after the file name ("Book 1" when there is none), and switches it to
/// write-ahead logging while it is open (so a running backup never blocks a save). Throws DbError.
Connection open_project_file(const std::string& path);

/// Throws Error("not a project file: <path>") unless the file name ends in ".tlw".
void check_project_file_name(const std::string& path);

/// Throws Error("not a project file: <path>") when something other than a regular file (links
/// followed) is at `path`: a named pipe or a device would block or mislead the open that follows.
/// Looks without opening, so it never blocks; a missing file passes.
void check_project_file_kind(const std::string& path);

/// The refusal of an existing project file that holds nothing at all, followed by the path.
inline constexpr const char* kProjectFileEmpty = "The project file is empty, so there is no project in it: ";

/// Throws Error(kProjectFileEmpty + path) when the file at `path` exists and is empty with no log
/// beside it to read its pages from: opening would make a new project in it, hiding that the
/// project it held is gone (a file truncated outside). A missing file passes: it is a new project.
void check_project_file_not_empty(const std::string& path);

/// Throws Error("The project file <path> is read-only") when the file, or the folder that must take
/// its journal beside it, cannot be written: the open would fail halfway with SQLite's own words.
void check_project_file_writable(const std::string& path);

/// Throws Error("Cannot write over a project file: <path>") when `path` names a project file or one
/// of its side files (a name ending ".tlw", ".tlw-wal", ".tlw-shm" or ".tlw-journal"), or when the
/// file there (links followed) is an SQLite database or write-ahead log, which would open as a project.
/// Every write to a path the page chose passes here first. Reads 16 bytes at most and never blocks;
/// a missing file is judged by its name alone.
void check_not_project_file(const std::string& path);

/// Waits between deletion attempts (tests pass a recorder).
using Sleeper = std::function<void(std::chrono::milliseconds)>;

/// Deletes the project file `path` in up to ten attempts (waiting 30, 60, ... 300 ms after each
/// failure; a missing file counts as deleted), then its "-wal", "-shm" and "-journal" side files,
/// ignoring their errors. Refuses a name that does not end in ".tlw" with "not a project file: <path>",
/// and a file another process holds with kProjectOpenElsewhere, before anything is deleted.
/// Throws Error("failed to delete <path>: <reason>") after ten failures.
void delete_project_file(const std::string& path, const Sleeper& sleep);

}  // namespace tlw::db
