/*
 * Writes log records to a file, to standard output or to both, through one process-wide logger.
 * install() opens the file and sets the byte count, write() formats a record and appends it, and
 * uninstall() closes the file and turns recording off. All three take the logger's mutex, so lines
 * from different threads do not mix and the count stays in step with the descriptor. When the next
 * line would pass the size limit, the file is deleted and begun again; no older copy is kept.
 */
#include "log/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

namespace tlw::log {
namespace {

struct Logger {
    std::mutex mutex;
    bool installed = false;
    Settings settings;
    int fd = -1;
    std::uint64_t size = 0;  // bytes in the open file
};

Logger& logger() {
    static Logger* l = new Logger;  // never destroyed: records may arrive during exit
    return *l;
}

const char* level_name(Level l) {
    switch (l) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "INFO";
}

// Loops because write() may take only part of the text. An interrupted call is retried; any other
// failure drops the rest silently, since logging has no one to report to.
void write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor out
// of programs this process starts.
int open_log(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Deletes the file and opens a fresh one; the old descriptor is closed.
void restart_file(Logger& l) {
    // The caller must hold the mutex. If reopening fails, `fd` is left negative and file output
    // stays off until the next install().
    if (l.fd >= 0) {
        ::close(l.fd);
    }
    ::unlink(l.settings.file.c_str());
    l.fd = open_log(l.settings.file);
    l.size = 0;
}

}  // namespace

std::string format_line(std::chrono::system_clock::time_point when, Level level, std::string_view target,
                        std::string_view message) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    // Division rounds toward zero, so times before 1970 need one second less. For ms = -1, secs
    // goes from 0 to -1 and the milliseconds below become 999, giving 23:59:59.999 on 1969-12-31.
    if (ms < 0 && ms % 1000 != 0) {
        --secs;
    }
    std::tm tm{};
    // The stamp is in UTC, whatever the local time zone.
    gmtime_r(&secs, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d.%03d]", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(((ms % 1000) + 1000) % 1000));
    std::string line = stamp;
    line += '[';
    line += level_name(level);
    line += "][";
    line += target;
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

// Matches the lower-case names exactly: "warn" is found, "WARN" is not. On false, `out` keeps its
// value.
bool parse_level(std::string_view name, Level& out) {
    static const std::pair<std::string_view, Level> names[] = {{"error", Level::Error},
                                                               {"warn", Level::Warn},
                                                               {"info", Level::Info},
                                                               {"debug", Level::Debug},
                                                               {"trace", Level::Trace}};
    for (const auto& [n, l] : names) {
        if (n == name) {
            out = l;
            return true;
        }
    }
    return false;
}

InstallResult install(const Settings& settings) {
    Logger& l = logger();
    std::lock_guard<std::mutex> g(l.mutex);
    // A repeated install() closes the earlier file first, so no descriptor leaks.
    if (l.fd >= 0) {
        ::close(l.fd);
        l.fd = -1;
    }
    l.settings = settings;
    l.size = 0;
    // Set before the file is opened, so records can still reach standard output when there is no
    // file or it cannot be opened.
    l.installed = true;
    InstallResult result;
    if (settings.file.empty()) {
        return result;
    }
    std::error_code ec;
    std::filesystem::create_directories(settings.file.parent_path(), ec);
    struct stat st {};
    if (::stat(settings.file.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= settings.max_file_size) {
        ::unlink(settings.file.c_str());
    }
    l.fd = open_log(settings.file);
    if (l.fd < 0) {
        result.file_error = "cannot open log file " + settings.file.string() + ": " + std::strerror(errno);
        return result;
    }
    // An existing file is continued, so its bytes count toward the limit.
    if (::fstat(l.fd, &st) == 0) {
        l.size = static_cast<std::uint64_t>(st.st_size);
    }
    return result;
}

void uninstall() {
    Logger& l = logger();
    std::lock_guard<std::mutex> g(l.mutex);
    if (l.fd >= 0) {
        ::close(l.fd);
        l.fd = -1;
    }
    l.installed = false;
}

void write(Level level, std::string_view target, std::string_view message) noexcept {
    try {
        Logger& l = logger();
        std::lock_guard<std::mutex> g(l.mutex);
        // After uninstall() records are dropped here, for standard output too.
        if (!l.installed || level > l.settings.level) {
            return;
        }
        // The clock runs with the mutex held, so a supplied clock must not log.
        auto now = l.settings.clock ? l.settings.clock() : std::chrono::system_clock::now();
        std::string line = format_line(now, level, target, message);
        if (l.fd >= 0) {
            // With a limit of 1000 and 990 bytes in the file, a 20-byte line starts a new file,
            // while a 10-byte line still fits. An empty file takes a line of any length, so an
            // oversized record is written instead of causing another restart.
            if (l.size > 0 && l.size + line.size() > l.settings.max_file_size) {
                restart_file(l);
            }
            // Checked again because restart_file may have failed to reopen the file.
            if (l.fd >= 0) {
                write_all(l.fd, line);
                l.size += line.size();
            }
        }
        if (l.settings.to_stdout) {
            write_all(STDOUT_FILENO, line);
        }
    } catch (...) {
        // A record that cannot be written is dropped; logging never fails its caller.
    }
}

}  // namespace tlw::log
