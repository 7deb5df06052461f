#pragma once
// log — the process's one log facility. Records carry a level, a target (the module that writes,
// such as "tlw::db") and a message that begins with a bracketed tag such as "[backup]". Records at
// or above the configured level go to the log file and, when asked, to standard output; the file is
// deleted and begun afresh instead of growing past its size limit, so no older copies are kept.
// Records written before `install` are dropped.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tlw::log {

/// From most to least severe; a record passes when its level is at or above the configured one.
enum class Level { Error, Warn, Info, Debug, Trace };

struct Settings {
    Level level = Level::Info;
    std::uint64_t max_file_size = 5'000'000;  // bytes; a write never takes the file past it
    std::filesystem::path file;               // empty: no file target
    bool to_stdout = true;
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
};

/// What installing found; `file_error` is set when the file target could not be opened, in which
/// case the facility runs with its other targets.
struct InstallResult {
    std::string file_error;
};

/// Makes these settings the process's logger, replacing an earlier one. Creates the log file's
/// folder; a log file already at or past the limit is deleted first.
InstallResult install(const Settings& settings);

/// Stops logging and closes the file (tests).
void uninstall();

/// Writes one record when its level passes. Never throws.
void write(Level level, std::string_view target, std::string_view message) noexcept;

inline void error(std::string_view target, std::string_view message) noexcept { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) noexcept { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) noexcept { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) noexcept { write(Level::Debug, target, message); }

/// The level named by a page's record ("error", "warn", "info", "debug", "trace"); false if none.
bool parse_level(std::string_view name, Level& out);

/// One formatted line (with its line feed), as both targets receive it.
std::string format_line(std::chrono::system_clock::time_point when, Level level, std::string_view target,
                        std::string_view message);

}  // namespace tlw::log
