#pragma once
// Helpers of the storage tests: a temporary folder per test, the sqlite3 tool as an outside oracle,
// the committed fixtures, and a log sink that keeps records for inspection.
#include <filesystem>
#include <string>
#include <vector>

#include "db/log.hpp"
#include "support/temp_dir.hpp"

namespace tlw::db::testing {

using tlw::testing::TempDir;

/// Runs a shell command; returns its standard output. Fails the test when it exits non-zero.
std::string shell(const std::string& command);

/// Runs SQL with the sqlite3 tool ("|" between columns) and returns the output lines.
std::vector<std::string> sqlite_lines(const std::string& db, const std::string& sql);

/// Builds a database from an SQL script with the sqlite3 tool.
void build_with_sqlite(const std::string& db, const std::filesystem::path& script);

/// A file of the source tree (TLW_SOURCE_DIR, or the tree the test was built from).
std::filesystem::path source_file(const std::string& relative);

/// The output of tests/db/describe_schema.sh for `db` in `mode`.
std::string describe_schema(const std::string& db, const std::string& mode);

/// Keeps every log record of the storage layer while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    /// "INFO message" / "WARN message" lines, in order.
    std::vector<std::string> lines() const;
};

}  // namespace tlw::db::testing
