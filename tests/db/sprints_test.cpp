// Sprint states with a fixed clock: every command from every state, walked as one table, and the
// list cap that keeps the newest finished sprints.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/sprints.hpp"
#include "support/project_file.hpp"

namespace tlw::db {
namespace {

// Drives sprints through their commands with timestamps passed in as constants, so each expected
// time is exact. Small step functions wrap the commands; the table test replays a list of them on
// a new sprint and compares the stored result with the expected state. Commands that do not apply
// in a state must leave the sprint unchanged without throwing. The last test covers the list cap
// and the lookup of the active sprint.
constexpr std::int64_t kCreated = 1'700'000'000'000;
constexpr std::int64_t kFirstStart = kCreated + 5'000;
constexpr std::int64_t kLater = kCreated + 60'000;

using Step = std::function<void(Connection&, std::int64_t id)>;

const Step start_first = [](Connection& c, std::int64_t id) { start_sprint(c, id, kFirstStart); };
// Uses a different time from start_first, so an overwritten start time would show up.
const Step start_later = [](Connection& c, std::int64_t id) { start_sprint(c, id, kLater); };
const Step pause = [](Connection& c, std::int64_t id) { pause_sprint(c, id); };
const Step resume_90 = [](Connection& c, std::int64_t id) { resume_sprint(c, id, 90); };
const Step progress_50 = [](Connection& c, std::int64_t id) {
    // Of these values the table checks 50 as words written and 30 as paused seconds.
    update_sprint_progress(c, id,
                           {50, 120, 30, "{\"20\":50}", "[{\"chapter_id\":1,\"chapter_title\":\"A\",\"words\":50}]"});
};
// Its 70 words and 40 paused seconds differ from the 50 and 30 of progress_50, which exposes a
// late progress update that overwrites the final totals.
const Step complete = [](Connection& c, std::int64_t id) {
    finalize_sprint(c, id, "completed", {70, 300, 40, "{}", "[]"}, kLater);
};

// An empty time means the event never happened: a sprint finalised while pending has a completion
// time but no start time.
struct Expected {
    std::string status;
    std::optional<std::int64_t> started_at;
    std::optional<std::int64_t> completed_at;
    std::int64_t words_written;
    std::int64_t paused_seconds;
};

TEST(Sprints, StateTable) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Expected expected;
    };
    // Paused time is replaced, not added: two resumes with 90 leave 90, not 180. Pausing and
    // resuming keep the original start time.
    const std::vector<Case> cases = {
        {"new sprint", {}, {"pending", {}, {}, 0, 0}},
        {"start", {start_first}, {"running", kFirstStart, {}, 0, 0}},
        {"second start keeps the first time", {start_first, start_later}, {"running", kFirstStart, {}, 0, 0}},
        {"pause a pending sprint: nothing", {pause}, {"pending", {}, {}, 0, 0}},
        {"pause", {start_first, pause}, {"paused", kFirstStart, {}, 0, 0}},
        {"start a paused sprint: nothing", {start_first, pause, start_later}, {"paused", kFirstStart, {}, 0, 0}},
        {"resume replaces the paused total",
         {start_first, pause, resume_90, pause, resume_90},
         {"running", kFirstStart, {}, 0, 90}},
        {"resume a running sprint: nothing", {start_first, resume_90}, {"running", kFirstStart, {}, 0, 0}},
        {"progress of a pending sprint: nothing", {progress_50}, {"pending", {}, {}, 0, 0}},
        {"progress while running", {start_first, progress_50}, {"running", kFirstStart, {}, 50, 30}},
        {"progress while paused", {start_first, pause, progress_50}, {"paused", kFirstStart, {}, 50, 30}},
        {"finalise a pending sprint", {complete}, {"completed", {}, kLater, 70, 40}},
        {"late progress after finalising: nothing",
         {start_first, complete, progress_50},
         {"completed", kFirstStart, kLater, 70, 40}},
        {"start a finished sprint: nothing",
         {start_first, complete, start_later},
         {"completed", kFirstStart, kLater, 70, 40}},
    };
    // All cases share one file, so sprints left running or paused by earlier cases are still there
    // and must not affect later ones.
    testing::ProjectFile project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t id = create_sprint(project.conn(), 25, 500, kCreated);
        for (const Step& step : c.steps) {
            step(project.conn(), id);
        }
        Sprint s = get_sprint(project.conn(), id);
        EXPECT_EQ(s.created_at, kCreated);
        EXPECT_EQ(s.status, c.expected.status);
        EXPECT_EQ(s.started_at, c.expected.started_at);
        EXPECT_EQ(s.completed_at, c.expected.completed_at);
        EXPECT_EQ(s.words_written, c.expected.words_written);
        EXPECT_EQ(s.paused_seconds, c.expected.paused_seconds);
    }
}

TEST(Sprints, ListKeepsTheThousandNewestFinished) {
    testing::ProjectFile project;
    Connection& conn = project.conn();
    Transaction tx(conn);
    // Creation times run from kCreated to kCreated + 1000, one more sprint than the cap. All
    // finish at kLater, so completion time cannot decide the order. Even indexes are aborted and
    // odd ones completed, so both count as finished.
    for (std::int64_t i = 0; i < 1001; ++i) {
        std::int64_t id = create_sprint(conn, 10, std::nullopt, kCreated + i);
        finalize_sprint(conn, id, i % 2 ? "completed" : "aborted", {}, kLater);
    }
    // This is the newest sprint of all, yet it must stay out of the list because it has not
    // finished.
    std::int64_t running = create_sprint(conn, 10, std::nullopt, kCreated + 5000);
    start_sprint(conn, running, kLater);
    tx.commit();

    std::vector<Sprint> list = list_sprints(conn);
    ASSERT_EQ(list.size(), 1000u);
    // Newest comes first, and the entry dropped by the cap is the oldest, created at kCreated
    // itself.
    EXPECT_EQ(list.front().created_at, kCreated + 1000);
    EXPECT_EQ(list.back().created_at, kCreated + 1);
    // Stops the test on an empty result, since the next line dereferences it.
    ASSERT_TRUE(get_active_sprint(conn));
    EXPECT_EQ(get_active_sprint(conn)->id, running);
}

}  // namespace
}  // namespace tlw::db
