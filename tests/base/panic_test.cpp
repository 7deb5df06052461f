// The panic report: its exact block layout, the file it lands in, and the exit status of the process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/panic.hpp"
#include "support/temp_dir.hpp"

namespace {

// Runs the separate PANIC_PROBE program, because a panic on the main thread ends its process, and
// checks what it leaves behind. run_probe starts it through a shell with TMPDIR set to a test
// directory and gathers exit status, output and report text in a ProbeRun. Reports are appended to
// one file per directory, so each test takes a fresh TempDir. The block layout itself is checked
// directly on format_panic_block.
struct ProbeRun {
    int status;
    std::string out;
    std::string report;
};

ProbeRun run_probe(const std::string& mode, const std::string& tmpdir) {
    // TMPDIR is set for the child alone. Standard error is merged into the output, so an empty
    // result shows that both streams stayed silent. mode is unquoted and must be a single plain
    // word.
    std::string cmd = "TMPDIR='" + tmpdir + "' '" PANIC_PROBE "' " + mode + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) {
        out.append(buf, n);
    }
    int status = pclose(p);
    // Read only after pclose, which waits for the probe to end. If no report was written, the
    // stream fails to open and the text stays empty.
    std::ifstream in(tmpdir + "/tallowby-panic.log");
    std::stringstream report;
    report << in.rdbuf();
    return {WEXITSTATUS(status), out, report.str()};
}

TEST(PanicReport, BlockLayoutIsExact) {
    EXPECT_EQ(tlw::format_panic_block(1700000000, "src/a.cpp:12:5", "boom", "   0: f\n   1: g"),
              "=== PANIC @ unix:1700000000 ===\nlocation: src/a.cpp:12:5\nmessage: boom\n\nbacktrace:\n"
              "   0: f\n   1: g\n\n");
    // Empty fields keep their lines: an empty backtrace still ends with its two newlines.
    EXPECT_EQ(tlw::format_panic_block(0, "x:1:1", "", ""),
              "=== PANIC @ unix:0 ===\nlocation: x:1:1\nmessage: \n\nbacktrace:\n\n\n");
}

TEST(PanicReport, ProcessPanicsAreReported) {
    // One block per panic, nothing on standard error, and the exit status the panic's thread implies.
    const std::regex block(
        "=== PANIC @ unix:[0-9]+ ===\nlocation: [^\n]+:[0-9]+:[0-9]+\nmessage: "
        "([^\n]*)\n\nbacktrace:\n([\\s\\S]*?)\n\n");
    struct Row {
        std::string mode;
        int status;
        std::string out;
        std::vector<std::string> messages;
    } rows[] = {
        {"main", 101, "", {"start-up step failed: no seed library"}},
        {"worker", 0, "main goes on\n", {"worker gave up"}},
        {"foreign", 101, "", {"an escaped library error"}},
        {"twice", 0, "", {"caught panic 1", "caught panic 2"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        tlw::testing::TempDir tmp("tlw-panic");
        auto run = run_probe(row.mode, tmp.path());
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, row.out);
        std::vector<std::string> messages;
        std::string rest = run.report;
        std::smatch m;
        // match_continuous ties each match to the start of rest, so stray text before or between
        // blocks stops the loop and is left for the check below.
        while (std::regex_search(rest, m, block, std::regex_constants::match_continuous)) {
            messages.push_back(m[1]);
            EXPECT_NE(m[2].str().find("   0: "), std::string::npos) << "backtrace has numbered frames";
            // m refers to characters inside rest, so the message and backtrace must be read before
            // this assignment.
            rest = m.suffix();
        }
        EXPECT_EQ(rest, "") << "nothing but whole blocks";
        EXPECT_EQ(messages, row.messages);
    }
}

TEST(PanicReport, AppendsAndIsPrivate) {
    tlw::testing::TempDir tmp("tlw-panic");
    std::string dir = tmp.path();
    run_probe("main", dir);
    run_probe("main", dir);
    auto report = run_probe("main", dir).report;
    size_t blocks = 0;
    // ++pos moves past the marker just found; without it find would return the same place forever.
    for (size_t pos = 0; (pos = report.find("=== PANIC @ unix:", pos)) != std::string::npos; ++pos) {
        ++blocks;
    }
    EXPECT_EQ(blocks, 3u);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/tallowby-panic.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PanicReport, UnwritableOrPlantedReportIsSkippedQuietly) {
    // A link planted where the report goes is not followed; a missing directory loses the block.
    tlw::testing::TempDir tmp("tlw-panic");
    std::string dir = tmp.path();
    // The link's target does not exist, so a writer that followed the link would create it, and
    // the exists check below would show that.
    std::filesystem::create_symlink(dir + "/elsewhere", dir + "/tallowby-panic.log");
    auto run = run_probe("main", dir);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere"));
    // Losing the report must not change the exit status, which stays 101.
    auto missing = run_probe("main", dir + "/no-such-dir");
    EXPECT_EQ(missing.status, 101);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
