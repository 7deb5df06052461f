// The hold on a project file: holds on one file share its lock, and taking or letting go of a hold
// never releases the locks SQLite holds on the same file. Other processes (the sqlite3 tool, flock)
// are the witnesses, since locks never conflict within one process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "db/connection.hpp"
#include "db/project_hold.hpp"
#include "support/expect_error.hpp"
#include "support/temp_dir.hpp"

namespace tlw::db {
namespace {

using tlw::testing::TempDir;

// True when another process can take the file's flock at once.
bool free_for_another_process(const std::string& path) {
    return std::system(("flock -n '" + path + "' true").c_str()) == 0;
}

// True when another process can take SQLite's exclusive lock at once.
bool writable_by_another_process(const std::string& path) {
    return std::system(("sqlite3 '" + path + "' 'BEGIN EXCLUSIVE; COMMIT;' 2>/dev/null").c_str()) == 0;
}

TEST(ProjectHold, HoldsOnOneFileShareItsLockByAnyName) {
    TempDir dir;
    std::string path = dir.file("Harbour.tlw");
    std::filesystem::create_symlink("Harbour.tlw", dir.file("Link.tlw"));
    {
        ProjectHold first = hold_project_file(path);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(free_for_another_process(path));
        ProjectHold second = hold_project_file(dir.file("Link.tlw"));
        first.release();
        EXPECT_FALSE(free_for_another_process(path));
        ProjectHold moved = std::move(second);
        EXPECT_FALSE(free_for_another_process(path));
    }
    EXPECT_TRUE(free_for_another_process(path));
    // Held again after the last hold went.
    ProjectHold again = hold_project_file(path);
    EXPECT_FALSE(free_for_another_process(path));
}

TEST(ProjectHold, NeverReleasesSqliteLocksOnTheFile) {
    TempDir dir;
    std::string path = dir.file("Harbour.tlw");
    Connection conn = open_database(path, OpenMode::Create);
    conn.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    ASSERT_TRUE(writable_by_another_process(path));
    // A read transaction: SQLite's shared lock on the file until COMMIT.
    conn.exec("BEGIN; SELECT COUNT(*) FROM t");
    ASSERT_FALSE(writable_by_another_process(path));
    hold_project_file(path).release();
    { ProjectHold again = hold_project_file(path); }
    EXPECT_FALSE(writable_by_another_process(path));
    conn.exec("COMMIT");
    EXPECT_TRUE(writable_by_another_process(path));
}

TEST(ProjectHold, FilesThatCannotBeHeld) {
    TempDir dir;
    for (const std::string& path : {dir.path().string(), dir.file("missing/x.tlw")}) {
        SCOPED_TRACE(path);
        try {
            hold_project_file(path);
            FAIL() << "no error";
        } catch (const DbError& e) {
            EXPECT_STREQ(e.what(), "unable to open database file");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    // Not a regular file: nothing to hold, and SQLite's own open decides.
    EXPECT_FALSE(hold_project_file("/dev/null"));
}

TEST(ProjectHold, NeverMakesAFileThroughALink) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("elsewhere"));
    const std::string target = dir.file("elsewhere/target.tlw");
    const std::string link = dir.file("x.tlw");
    std::filesystem::create_symlink(target, link);
    EXPECT_ERROR_TEXT(hold_project_file(link), std::string(kProjectLinkMissing) + link);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // A link to a file that exists is followed, as before.
    std::ofstream(target).put('\0');
    EXPECT_TRUE(hold_project_file(link));
}

}  // namespace
}  // namespace tlw::db
