// The watch of the open project's file: a file put in its place from outside while the application
// sits idle is let go of without any further command, so the old project's log and shared index no
// longer stand beside it and the sqlite3 tool reads it, byte for byte as it was put there, as intact.
#include "shell/project_watch.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/support.hpp"
#include "lib/command_fixture.hpp"
#include "lib/job_queue.hpp"
#include "shell/main_thread.hpp"

namespace tlw::shell {
namespace {

namespace fs = std::filesystem;

std::string bytes(const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

gboolean mark_late(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

// Turns the default context until `done` holds or a minute has passed; returns whether it holds.
template <class Done>
bool turn_loop_until(Done done) {
    bool late = false;
    guint timer = g_timeout_add_seconds(60, mark_late, &late);
    while (!done() && !late) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!late) {
        g_source_remove(timer);
    }
    return done();
}

// Ways another file is put in place of `project`, made from `other`.
void rename_over(const std::string& other, const std::string& project) {
    fs::copy_file(other, project + ".new");
    fs::rename(project + ".new", project);
}

void copy_over_in_place(const std::string& other, const std::string& project) {
    std::ofstream(project, std::ios::binary | std::ios::trunc) << bytes(other);
}

void truncate_to_empty(const std::string&, const std::string& project) { fs::resize_file(project, 0); }

struct Replacement {
    const char* name;
    void (*put)(const std::string& other, const std::string& project);
};

const Replacement kReplacements[] = {
    {"renamed over", rename_over},
    {"copied over in place", copy_over_in_place},
    {"truncated", truncate_to_empty},
};

class ProjectWatchTest : public tlw::testing::CommandFixture {};

TEST_F(ProjectWatchTest, AFilePutInPlaceWhileIdleIsLetGoOfAndReadsAsIntact) {
    set_main_thread();
    // The file put in place: another project, closed, so it rests in its rollback journal.
    const std::string other = dir.file("Other.tlw");
    ASSERT_EQ(run("open_project", {{"filepath", other}}), "null");
    ASSERT_NE(run("add_chapter", {{"title", "A chapter of the other project"}}).rfind("err", 0), 0u);
    ASSERT_EQ(run("close_project"), "null");

    // The worker where commands run, counting the watch's jobs and their deliveries.
    JobQueue worker(on_main_thread);
    int posted = 0;
    int delivered = 0;
    ProjectWatch watch(states, [&](Job job) {
        ++posted;
        worker.post(Job{[work = std::move(job.work), &delivered]() -> std::function<void()> {
                            return [deliver = work(), &delivered] {
                                deliver();
                                ++delivered;
                            };
                        },
                        std::move(job.fail)});
    });
    for (const Replacement& r : kReplacements) {
        SCOPED_TRACE(r.name);
        const std::string project = dir.file(std::string("Novel-") + std::to_string(&r - kReplacements) + ".tlw");
        ASSERT_EQ(run("open_project", {{"filepath", project}}), "null");
        watch.follow();
        ASSERT_TRUE(turn_loop_until([&] { return watch.watched() == owned.app.instance.load(); }));
        // Our own commits change the watched names too: the checks they bring about take them as
        // the file's state, and the project goes on taking commands.
        const int before = posted;
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(run("add_chapter", {{"title", "Ours " + std::to_string(i)}}).rfind("err", 0), 0u);
            watch.follow();
        }
        ASSERT_TRUE(turn_loop_until([&] { return posted > before && delivered == posted; }));
        ASSERT_NE(run("add_chapter", {{"title", "Ours, once checked"}}).rfind("err", 0), 0u);
        ASSERT_TRUE(fs::exists(project + "-wal"));
        ASSERT_TRUE(fs::exists(project + "-shm"));

        r.put(other, project);
        const std::string put = bytes(project);
        // No command follows: the watch alone lets go of the file.
        EXPECT_TRUE(turn_loop_until([&] { return !fs::exists(project + "-wal") && !fs::exists(project + "-shm"); }));
        EXPECT_TRUE(bytes(project) == put) << "the file put in place was changed";
        EXPECT_EQ(db::testing::sqlite_lines(project, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(run("add_chapter", {{"title", "After"}}).rfind(std::string("err: ") + db::kFileChangedOutside, 0),
                  0u);
        EXPECT_TRUE(bytes(project) == put) << "a command after the change wrote into the file put in place";

        ASSERT_EQ(run("close_project"), "null");
        watch.follow();
        EXPECT_EQ(watch.watched(), 0u);
    }
    // Every delivery runs here, before what it refers to goes.
    EXPECT_TRUE(turn_loop_until([&] { return delivered == posted; }));
}

}  // namespace
}  // namespace tlw::shell
