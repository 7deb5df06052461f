#include "lib/job_queue.hpp"

#include <memory>
#include <utility>

#include "base/errors.hpp"
#include "base/panic.hpp"

namespace tlw {

JobQueue::JobQueue(PostBack post_back) : post_back_(std::move(post_back)) {
    worker_ = spawn_thread([this] { run(); });
}

JobQueue::~JobQueue() {
    close();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void JobQueue::post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!closed_) {
            queued_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    // Dropped: `job` is destroyed here, on the posting thread.
}

void JobQueue::close() {
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        dropped.swap(queued_);
    }
    wake_.notify_all();
    // `dropped` is destroyed here, on the closing thread.
}

void JobQueue::run() {
    for (;;) {
        // The job travels inside a shared pointer so that its delivery, and with it the job itself,
        // is released where the post-back runs it.
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !queued_.empty(); });
            if (queued_.empty()) {
                return;
            }
            job = std::make_shared<Job>(std::move(queued_.front()));
            queued_.pop_front();
        }
        std::function<void()> deliver;
        try {
            std::function<void()> answer = job->work();
            deliver = [job, answer = std::move(answer)]() mutable {
                answer();
                answer = nullptr;
            };
        } catch (const Error& e) {
            deliver = [job, text = std::string(e.what())] { job->fail(text); };
        } catch (...) {
            deliver = [job, text = handle_caught_panic()] { job->fail(text); };
        }
        job.reset();
        post_back_(std::move(deliver));
    }
}

}  // namespace tlw
