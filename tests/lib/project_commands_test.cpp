// The project commands around a poisoned lock: the command frame and open/close/delete refuse with
// the poisoned-lock text and change only what their steps allow. A lock is poisoned by a panic that
// unwinds while it is held, which no command case can bring about, so these run the real dispatcher;
// so does the read-only project, which a case cannot make when the tests run as root.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "command_fixture.hpp"
#include "db/support.hpp"

namespace tlw {
namespace {

class ProjectCommands : public testing::CommandFixture {
protected:
    // `run` by a user who may write only what the file modes allow. Root writes every file, so a
    // test run as root makes the call in a child process that has become "nobody".
    std::string run_unprivileged(const std::string& name, json args) {
        if (::geteuid() != 0) {
            return run(name, std::move(args));
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            return "pipe failed";
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            std::string out = "could not become nobody";
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
                out = run(name, std::move(args));
            }
            [[maybe_unused]] auto n = ::write(fds[1], out.data(), out.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string out;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        return out;
    }
};

constexpr const char* kPoisoned = "err: poisoned lock: another task failed inside";

TEST_F(ProjectCommands, PoisonedConnectionLockFailsEveryProjectCommandAndKeepsTheOpenProject) {
    std::string first = dir.file("First.tlw");
    ASSERT_EQ(run("open_project", {{"filepath", first}}), "null");
    poison(owned.app.db);
    EXPECT_EQ(run("get_project_setting", {{"key", "active_book_id"}}), kPoisoned);
    EXPECT_EQ(run("open_project", {{"filepath", dir.file("Second.tlw")}}), kPoisoned);
    EXPECT_EQ(run("close_project"), kPoisoned);
    EXPECT_EQ(run("delete_project_file", {{"path", first}}), kPoisoned);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(*owned.app.path.lock(), first);
    // Deleting another project needs only the path lock.
    EXPECT_EQ(run("delete_project_file", {{"path", dir.file("Other.tlw")}}), "null");
    // The card queries take no shared lock.
    EXPECT_EQ(run("get_project_book_title_by_path", {{"filepath", first}}), R"({"title":"First","book_count":1})");
}

TEST_F(ProjectCommands, PoisonedPathLockAfterTheConnectionIsInstalled) {
    std::string first = dir.file("First.tlw");
    std::string second = dir.file("Second.tlw");
    ASSERT_EQ(run("open_project", {{"filepath", first}}), "null");
    poison(owned.app.path);
    // The new connection is installed before the path lock is met.
    EXPECT_EQ(run("open_project", {{"filepath", second}}), kPoisoned);
    EXPECT_EQ(run("set_project_setting", {{"key", "where"}, {"value", "second"}}), "null");
    EXPECT_EQ(db::testing::sqlite_lines(second, "SELECT value FROM project_settings WHERE key = 'where'"),
              std::vector<std::string>{"second"});
    // Closing closes the connection first, then fails on the path lock.
    EXPECT_EQ(run("close_project"), kPoisoned);
    EXPECT_EQ(run("get_backup_interval"), "err: No project open");
    EXPECT_EQ(run("delete_project_file", {{"path", first}}), kPoisoned);
    EXPECT_TRUE(std::filesystem::exists(first));
}

TEST_F(ProjectCommands, AReadOnlyProjectOrFolderIsRefusedAndLeftAsItWas) {
    namespace fs = std::filesystem;
    auto bytes = [](const std::string& path) {
        std::ostringstream out;
        out << std::ifstream(path, std::ios::binary).rdbuf();
        return out.str();
    };
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directories(dir.path() / "shut");
    std::string locked_file = dir.file("Locked.tlw");
    std::string in_shut = dir.file("shut/Inside.tlw");
    for (const auto& path : {locked_file, in_shut}) {
        ASSERT_EQ(run("open_project", {{"filepath", path}}), "null");
    }
    ASSERT_EQ(run("close_project"), "null");
    fs::permissions(locked_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(in_shut, fs::perms::all);
    fs::permissions(dir.path() / "shut",
                    fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write | fs::perms::owner_write));
    std::string locked_before = bytes(locked_file);
    std::string inside_before = bytes(in_shut);
    for (const auto& path : {locked_file, in_shut, dir.file("shut/New.tlw")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(run_unprivileged("open_project", {{"filepath", path}}),
                  "err: The project file " + path + " is read-only");
    }
    EXPECT_EQ(bytes(locked_file), locked_before);
    EXPECT_EQ(bytes(in_shut), inside_before);
    EXPECT_FALSE(fs::exists(dir.file("shut/New.tlw")));
}

}  // namespace
}  // namespace tlw
