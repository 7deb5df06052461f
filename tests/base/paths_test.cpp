// Paths from the page: what is refused as no file to read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/paths.hpp"
#include "support/temp_dir.hpp"

namespace tlw {
namespace {

// Fills a temporary directory with a file, links and a named pipe, and checks the reason
// non_regular_file gives for each path. Links are judged by what they lead to. No reason is given
// for a regular file or for a missing one, so nullopt does not mean that the file exists.
TEST(Paths, NonRegularFiles) {
    tlw::testing::TempDir dir;
    std::ofstream(dir.file("book.docx")) << "x";
    ::mkfifo(dir.file("pipe.docx").c_str(), 0600);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.epub"));
    // The relative target resolves against the link's own directory, not the working directory.
    std::filesystem::create_symlink("book.docx", dir.file("link.docx"));
    struct Row {
        std::string path;
        std::optional<std::string> reason;
    };
    const Row rows[] = {
        {dir.file("book.docx"), std::nullopt},         {dir.file("link.docx"), std::nullopt},
        {dir.file("missing.docx"), std::nullopt},      {dir.path().string(), "Is a directory"},
        {dir.file("pipe.docx"), "not a regular file"}, {dir.file("zero.epub"), "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(non_regular_file(row.path), row.reason);
    }
}

}  // namespace
}  // namespace tlw
