/*
 * Exercises the logging facility on real files in a temporary folder: a test installs settings,
 * writes lines through the free logging functions and compares what lands on disk. What install
 * sets up outlives the call, so the fixture uninstalls it when a test ends. A fixed clock makes
 * the text of a line predictable, and with it the byte counts on which the size-limit cases
 * depend.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "log/log.hpp"
#include "support/temp_dir.hpp"

namespace tlw::log {
namespace {

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Settings file_only(const std::filesystem::path& file, std::uint64_t limit) {
    Settings s;
    s.file = file;
    s.max_file_size = limit;
    s.to_stdout = false;
    // The instant is 2026-01-01 00:00:00.123 UTC, so lines with the same level, target and message
    // are identical in text and length.
    s.clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1767225600123)); };
    return s;
}

struct LogTest : ::testing::Test {
    testing::TempDir tmp;
    std::filesystem::path file = tmp.path() / "logs/Tallowby.log";
    // Runs before the members are destroyed, so logging has stopped by the time tmp goes away.
    ~LogTest() override { uninstall(); }
};

TEST_F(LogTest, LinesCarryTimeLevelTargetAndMessageAndDebugIsDropped) {
    ASSERT_TRUE(install(file_only(file, 5'000'000)).file_error.empty());
    info("tlw::db", "[backup] written");
    debug("tlw::db", "[backup] details");
    warn("tlw::images", "[images] cannot decode");
    error("tlw::shell", "[shell] failed");
    EXPECT_EQ(read(file),
              "[2026-01-01][00:00:00.123][INFO][tlw::db] [backup] written\n"
              "[2026-01-01][00:00:00.123][WARN][tlw::images] [images] cannot decode\n"
              "[2026-01-01][00:00:00.123][ERROR][tlw::shell] [shell] failed\n");
}

TEST_F(LogTest, AFullFileIsDeletedAndBegunAfresh) {
    const std::string line = format_line(file_only(file, 0).clock(), Level::Info, "t", "m");
    std::filesystem::create_directories(file.parent_path());
    struct Row {
        std::size_t existing;  // bytes in the file at start
        std::uint64_t limit;
        int writes;
        std::size_t expected;  // bytes in the file afterwards
    };
    // A line takes 38 bytes here, newline included. The fourth row allows 137 bytes and 100 + 38 =
    // 138 would pass that; the last row's 114 bytes hold exactly three lines.
    const Row rows[] = {
        {100, 100, 1, line.size()},                   // at the limit on opening: deleted
        {99, 100, 0, 99},                             // below the limit: appended to
        {99, 99 + line.size(), 1, 99 + line.size()},  // exactly fits
        {100, 99 + line.size(), 1, line.size()},      // would pass it: begun afresh first
        {0, 3 * line.size(), 4, line.size()},         // three fit, the fourth starts a new file
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.existing) + " / " + std::to_string(r.limit));
        std::ofstream(file, std::ios::trunc) << std::string(r.existing, 'x');
        install(file_only(file, r.limit));
        for (int i = 0; i < r.writes; ++i) {
            info("t", "m");
        }
        uninstall();
        EXPECT_EQ(std::filesystem::file_size(file), r.expected);
    }
}

TEST_F(LogTest, AnUnopenableFileIsReportedAndTheFacilityStillRuns) {
    // A regular file stands where a parent folder is needed, so neither the logs folder nor the
    // file in it can be created.
    std::ofstream(tmp.path() / "blocked") << "a file where the folder should be";
    auto result = install(file_only(tmp.path() / "blocked/logs/Tallowby.log", 5'000'000));
    EXPECT_NE(result.file_error.find("cannot open log file"), std::string::npos);
    info("t", "no file, no crash");
}

}  // namespace
}  // namespace tlw::log
