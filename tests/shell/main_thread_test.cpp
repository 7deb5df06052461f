// The hand-over to the main loop, and the job queue's deliveries through it: whatever thread hands
// work over, and whether or not a loop is running at that moment, the work and everything it holds
// run and are released on the main thread only.
#include "shell/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>

#include "lib/job_queue.hpp"

namespace tlw::shell {
namespace {

// Records the thread that lets it go.
struct ReleasedOn {
    explicit ReleasedOn(std::thread::id* w) : where(w) {}
    ReleasedOn(const ReleasedOn&) = delete;
    ReleasedOn& operator=(const ReleasedOn&) = delete;
    ~ReleasedOn() { *where = std::this_thread::get_id(); }
    std::thread::id* where;
};

// Turns the default context until `done` holds.
template <class Done>
void turn_loop_until(Done done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
}

TEST(MainThread, WorkFromAnotherThreadRunsAndIsReleasedOnTheMainThreadEvenWithNoLoopRunning) {
    set_main_thread();
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id ran;
    std::thread::id released;
    // No loop owns the default context while the other thread hands its work over.
    std::thread([&] {
        auto held = std::make_shared<ReleasedOn>(&released);
        on_main_thread([&ran, held] { ran = std::this_thread::get_id(); });
    }).join();
    EXPECT_EQ(ran, std::thread::id());
    turn_loop_until([&] { return released != std::thread::id(); });
    EXPECT_EQ(ran, main);
    EXPECT_EQ(released, main);

    // On the main thread it runs at once.
    bool now = false;
    on_main_thread([&now] { now = true; });
    EXPECT_TRUE(now);
}

TEST(MainThread, AJobsAnswerAndEverythingItHoldsAreReleasedOnTheMainThread) {
    set_main_thread();
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id request_released;
    std::thread::id answer_released;
    bool answered = false;
    {
        JobQueue queue(on_main_thread);
        auto request = std::make_shared<ReleasedOn>(&request_released);
        queue.post(Job{[request, &answer_released, &answered]() -> std::function<void()> {
                           auto answer = std::make_shared<ReleasedOn>(&answer_released);
                           return [request, answer, &answered] { answered = true; };
                       },
                       [request](const std::string&) {}});
        request.reset();
        // The next job starts only once the first one's answer was handed over, with no loop running.
        std::latch handed_over(1);
        queue.post(Job{[&handed_over]() -> std::function<void()> {
                           handed_over.count_down();
                           return [] {};
                       },
                       [](const std::string&) {}});
        handed_over.wait();
        EXPECT_FALSE(answered);
        turn_loop_until([&] { return answered && request_released != std::thread::id(); });
    }
    EXPECT_EQ(request_released, main);
    EXPECT_EQ(answer_released, main);
}

}  // namespace
}  // namespace tlw::shell
