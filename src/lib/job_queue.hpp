#pragma once
// job_queue — one worker thread that runs jobs one at a time, to completion, in the order they were
// posted, whichever thread posted them. A job's work runs on the worker; what it hands back (its
// answer, or its failure text when the work throws or panics) is delivered through the post-back
// function given by the owner, e.g. onto the GUI thread. Everything a job holds is released where its
// delivery runs, or on the closing thread when the job is dropped, never on the worker: jobs may hold
// objects that belong to another thread. Knows nothing of GTK or of commands.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tlw {

struct Job {
    /// Runs on the worker; returns the delivery to run through the post-back function.
    std::function<std::function<void()>()> work;
    /// Delivery of a failure: the error text of an `Error`, or the report message of a panic.
    std::function<void(const std::string&)> fail;
};

class JobQueue {
public:
    using PostBack = std::function<void(std::function<void()>)>;

    /// Starts the worker. `post_back` is called from the worker with each job's delivery.
    explicit JobQueue(PostBack post_back);
    /// Closes the queue and waits for the running job, if any, to finish.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    /// Queues a job behind every job posted before it. After `close`, the job is dropped at once.
    void post(Job job);

    /// Stops taking jobs and drops the queued ones without running them (they are destroyed on the
    /// calling thread); the running job still finishes and is delivered. Returns at once.
    void close();

private:
    void run();

    PostBack post_back_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queued_;  // guarded by mutex_
    bool closed_ = false;     // guarded by mutex_
    std::thread worker_;
};

}  // namespace tlw
