// Whole-file replacement: a new file, a replaced one, and failures that must leave the earlier
// file as it was and no temporary file beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/replace_file.hpp"
#include "support/expect_error.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Checks tlw::replace_file on real files in a fresh temporary directory, both when it succeeds and
// when it must fail. After each call the target is read back byte for byte, and the directory
// entries are counted so that a leftover temporary file shows up. Failures must also give the
// exact error text with the path and the system's reason.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A view, not a copy: the string must outlive its use. A temporary made in the call itself lasts
// until the full expression ends.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ReplaceFile, CreatesAndReplacesWholeFiles) {
    tlw::testing::TempDir dir;
    std::string path = dir.file("book.pdf");
    tlw::replace_file(path, bytes_of("first version, longer"));
    EXPECT_EQ(read(path), "first version, longer");
    // Shorter than the first text, so any tail left over from it would show.
    tlw::replace_file(path, bytes_of("second"));
    EXPECT_EQ(read(path), "second");
    tlw::replace_file(path, {});
    EXPECT_EQ(read(path), "");
    EXPECT_EQ(entries(dir.path()), 1u);
}

// The file size limit makes the write itself fail part way, as a full disk would.
TEST(ReplaceFile, FailedWriteLeavesTheEarlierFile) {
    tlw::testing::TempDir dir;
    std::string path = dir.file("book.pdf");
    write(path, "the earlier file");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with "File too large"
    // instead.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    // Copied so that only the soft limit changes; the hard limit stays, which lets the old value
    // be restored without privileges.
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(100000, 'x');
    EXPECT_ERROR_TEXT(tlw::replace_file(path, bytes_of(big)),
                      "failed to write file at path: " + path + ": File too large");
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read(path), "the earlier file");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplaceFile, TargetsThatCannotBeReplaced) {
    tlw::testing::TempDir dir;
    fs::create_directory(dir.path() / "folder");
    write(dir.file("folder/inside"), "kept");
    EXPECT_ERROR_TEXT(tlw::replace_file(dir.file("folder"), bytes_of("x")),
                      "failed to write file at path: " + dir.file("folder") + ": Is a directory");
    EXPECT_EQ(read(dir.file("folder/inside")), "kept");
    EXPECT_ERROR_TEXT(tlw::replace_file(dir.file("missing/book.pdf"), bytes_of("x")),
                      "failed to write file at path: " + dir.file("missing/book.pdf") + ": No such file or directory");
    // Counts the top level only: "folder" is the one entry, so "missing" was not created either.
    EXPECT_EQ(entries(dir.path()), 1u);
}

}  // namespace
