// The project commands around a poisoned lock: the command frame and open/close/delete refuse with
// the poisoned-lock text and change only what their steps allow. A lock is poisoned by a panic that
// unwinds while it is held, which no command case can bring about, so these run the real dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/panic.hpp"
#include "lib/dispatcher.hpp"
#include "support.hpp"

namespace tlw {
namespace {

using db::testing::TempDir;

class ProjectCommands : public ::testing::Test {
protected:
    TempDir dir;
    OwnedStates owned;
    CommandRegistry registry;
    States states;

    std::optional<std::string> old_tmpdir;

    void SetUp() override {
        // Panic reports go to the test's own folder.
        if (const char* t = std::getenv("TMPDIR")) {
            old_tmpdir = t;
        }
        ::setenv("TMPDIR", dir.path().c_str(), 1);
        register_all_commands(registry);
        states = owned.registry();
    }

    void TearDown() override {
        if (old_tmpdir) {
            ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    std::string run(const std::string& name, json args = json::object()) {
        Payload payload;
        payload.value = std::move(args);
        Outcome out = dispatch(registry, states, name, payload);
        return out.kind == Outcome::Kind::Ok ? to_json_text(out.value) : "err: " + out.error;
    }

    template <class T>
    static void poison(Locked<T>& lock) {
        try {
            auto guard = lock.lock();
            panic("failure inside a command");
        } catch (const Panic&) {
            clear_thread_panicking();
        }
        ASSERT_TRUE(lock.poisoned());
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

}  // namespace
}  // namespace tlw
