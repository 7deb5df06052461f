/*
 * Runs the sqlite3 tool and a schema script through the shell, and collects the log records of the
 * storage layer. The commands are put together from quoted paths and SQL and go through one pipe
 * function, which reports a failed start or a non-zero exit as a test failure and still returns
 * the output it has. The log lines lie in one list under one mutex, shared by all captures, so
 * starting a capture empties what an earlier one collected.
 */
#include "support.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

namespace tlw::db::testing {
namespace {

std::mutex g_log_mutex;
std::vector<std::string> g_log;

void capture_sink(LogLevel level, std::string_view, std::string_view message) {
    std::lock_guard<std::mutex> g(g_log_mutex);
    g_log.push_back(std::string(level == LogLevel::Warn ? "WARN " : "INFO ") + std::string(message));
}

// Within single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace

std::string shell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run: " << command;
        return {};
    }
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    // The output is read to its end before this wait, so the command cannot hang on a full pipe.
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << "command failed: " << command;
    return out;
}

std::vector<std::string> sqlite_lines(const std::string& db, const std::string& sql) {
    std::istringstream in(shell("sqlite3 -separator '|' " + quote(db) + " " + quote(sql)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void build_with_sqlite(const std::string& db, const std::filesystem::path& script) {
    shell("sqlite3 " + quote(db) + " < " + quote(script.string()));
}

std::filesystem::path source_file(const std::string& relative) {
    const char* root = std::getenv("TLW_SOURCE_DIR");
    return std::filesystem::path(root ? root : TLW_DEFAULT_SOURCE_DIR) / relative;
}

std::string describe_schema(const std::string& db, const std::string& mode) {
    return shell("sh " + quote(source_file("tests/db/describe_schema.sh").string()) + " " + quote(db) + " " + mode);
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> g(g_log_mutex);
    g_log.clear();
    set_log_sink(capture_sink);
}

LogCapture::~LogCapture() { set_log_sink(nullptr); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> g(g_log_mutex);
    return g_log;
}

}  // namespace tlw::db::testing
