// The ordered job queue without a display: a stand-in "main loop" receives the deliveries, so the
// tests see what the shell would see on its own thread.
#include "lib/job_queue.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.hpp"
#include "base/locked.hpp"
#include "base/panic.hpp"
#include "support/main_loop.hpp"

namespace tlw {
namespace {

using testing::MainLoop;

// A job whose answer (or failure text) is appended to `answers` when delivered.
Job recording_job(std::vector<std::string>& answers, std::function<std::string()> work) {
    // The first callable runs on the worker and returns the delivery, the second turns a failure
    // text into one. `work` is finished before the delivery exists, so `answers` is touched only
    // where the loop runs and needs no lock, but it must outlive the deliveries.
    return Job{[&answers, work] {
        std::string value = work();
        return std::function<void()>([&answers, value] { answers.push_back(value); });
               },
               [&answers](const std::string& text) { answers.push_back("error: " + text); }};
}

TEST(JobQueue, JobsFromTwoThreadsRunInArrivalOrder) {
    MainLoop loop;
    JobQueue queue(loop.post_back());
    std::mutex order_mutex;
    std::vector<std::string> posted;  // the order of the post calls
    std::vector<std::string> ran;     // touched only by the worker
    std::vector<std::string> answers;
    auto producer = [&](const std::string& name) {
        for (int i = 0; i < 200; ++i) {
            std::string id = name + std::to_string(i);
            // Recording and posting happen under one lock. Otherwise the other thread could post
            // between the two, and `posted` would no longer be the order of arrival.
            std::lock_guard<std::mutex> lock(order_mutex);
            posted.push_back(id);
            queue.post(recording_job(answers, [&ran, id] {
                ran.push_back(id);
                return id;
            }));
        }
    };
    std::thread a(producer, "a"), b(producer, "b");
    a.join();
    b.join();
    // Two producers with 200 jobs each. A delivery comes after its job has run, so once all 400
    // are in, the worker has finished with `ran` and it can be read here.
    loop.run(400);
    EXPECT_EQ(ran, posted);
    EXPECT_EQ(answers, posted);
}

// Three kinds of failure, the program's own error, a panic and a foreign exception, all reach the
// failure callback with their bare text, and the worker survives each.
TEST(JobQueue, AFailingJobAnswersItsOwnRequestAndTheNextJobRuns) {
    MainLoop loop;
    JobQueue queue(loop.post_back());
    std::vector<std::string> answers;
    queue.post(recording_job(answers, []() -> std::string { throw Error("Chapter not found"); }));
    queue.post(recording_job(answers, []() -> std::string { panic("bad state"); }));
    queue.post(recording_job(answers, []() -> std::string { throw std::runtime_error("stray"); }));
    queue.post(recording_job(answers, [] { return std::string("fine"); }));
    loop.run(4);
    EXPECT_EQ(answers,
              (std::vector<std::string>{"error: Chapter not found", "error: bad state", "error: stray", "fine"}));
    // The panic happened on the worker; this thread only ran the deliveries and must not carry the
    // mark.
    EXPECT_FALSE(thread_is_panicking());
}

// The worker goes on after the panic, but that does not heal the lock: the second job fails as it
// takes the guard and never returns its text.
TEST(JobQueue, APoisonedLockStaysPoisonedForTheNextJob) {
    MainLoop loop;
    JobQueue queue(loop.post_back());
    Locked<int> state;
    std::vector<std::string> answers;
    queue.post(recording_job(answers, [&state]() -> std::string {
        auto guard = state.lock();
        panic("failed while holding the state");
    }));
    queue.post(recording_job(answers, [&state] {
        auto guard = state.lock();
        return std::string("took the lock");
    }));
    loop.run(2);
    EXPECT_EQ(answers, (std::vector<std::string>{"error: failed while holding the state",
                                                 "error: poisoned lock: another task failed inside"}));
}

TEST(JobQueue, ClosingDropsQueuedJobsOnTheClosingThreadAndTheRunningJobFinishes) {
    MainLoop loop;
    std::vector<std::string> answers;
    // `started` shows that the worker is inside the first job, `release` keeps it there, so the
    // second job is certain to be still queued when the queue closes.
    std::latch started(1), release(1);
    // Dropped jobs must be released on the closing thread: record where each held object dies.
    struct Holder {
        std::thread::id* died_on;
        ~Holder() { *died_on = std::this_thread::get_id(); }
    };
    std::thread::id dropped_died_on;
    bool dropped_ran = false;
    {
        JobQueue queue(loop.post_back());
        queue.post(recording_job(answers, [&] {
            started.count_down();
            release.wait();
            return std::string("running job done");
        }));
        started.wait();
        auto holder = std::make_shared<Holder>(Holder{&dropped_died_on});
        queue.post(Job{[&dropped_ran, holder] {
            dropped_ran = true;
            return std::function<void()>([] {});
                       },
                       [holder](const std::string&) {}});
        // From here the two callables of the queued job are the only owners of the holder.
        holder.reset();
        // Must come before `release`, or the worker could finish the first job and take the
        // second.
        queue.close();
        EXPECT_EQ(dropped_died_on, std::this_thread::get_id());
        // A post after closing is dropped without an answer, not even a failure text.
        queue.post(recording_job(answers, [] { return std::string("posted after close"); }));
        // Must come before the end of the block, where the destructor would otherwise wait for a
        // job that cannot finish.
        release.count_down();
    }  // the destructor waits for the running job
    // The queue is already gone, yet the delivery of the running job still waits in the loop. It
    // is the only one.
    loop.run(1);
    EXPECT_FALSE(dropped_ran);
    EXPECT_EQ(answers, (std::vector<std::string>{"running job done"}));
}

TEST(JobQueue, AJobIsReleasedWhereItsDeliveryRuns) {
    MainLoop loop;
    JobQueue queue(loop.post_back());
    struct Holder {
        std::thread::id* died_on;
        ~Holder() { *died_on = std::this_thread::get_id(); }
    };
    std::thread::id died_on;
    auto holder = std::make_shared<Holder>(Holder{&died_on});
    // The holder sits in the failure callback, which this successful job never calls, so it lives
    // as long as the job itself and not just the work.
    queue.post(Job{[] { return std::function<void()>([] {}); }, [holder](const std::string&) {}});
    holder.reset();
    loop.run(1);
    EXPECT_EQ(died_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace tlw
