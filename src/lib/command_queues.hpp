#pragma once
// command_queues — where the shell runs commands: one worker queue for every command and back-end
// scheme request, in arrival order, and beside it the typesetting engine's queue, where the engine
// steps of commands (Reply::engine_step) run one at a time in the order their commands ran. A
// command that typesets reads what it needs on the worker, lets go of its locks and hands the
// engine's work on, so the commands behind it answer while the engine works. Answers are made on
// the thread that finished the command (worker or engine) and delivered through the post-back.
#include <functional>
#include <string>

#include "lib/dispatcher.hpp"
#include "lib/job_queue.hpp"

namespace tlw {

class CommandQueues {
public:
    /// Makes an answer's delivery from a command's final outcome, on the thread that finished it.
    using Answer = std::function<std::function<void()>(Outcome)>;
    /// Delivers a failure outside any command (a panic of the queue's own).
    using Fail = std::function<void(const std::string&)>;

    /// Starts both threads; `post_back` is called from either with each delivery.
    CommandQueues(const CommandRegistry& registry, States states, JobQueue::PostBack post_back);
    /// Closes both queues and waits for their running jobs.
    ~CommandQueues();
    CommandQueues(const CommandQueues&) = delete;
    CommandQueues& operator=(const CommandQueues&) = delete;

    /// Queues a command behind every request posted before it; its engine step, if it has one,
    /// queues behind every engine step posted before it.
    void post_command(std::string name, Payload payload, Answer answer, Fail fail);
    /// Queues other work (a scheme request) on the worker.
    void post(Job job) { worker_.post(std::move(job)); }

    /// Stops taking work and drops whatever waits in either queue; running jobs still finish.
    void close();

private:
    const CommandRegistry& registry_;
    States states_;
    // Declared first so that it outlives the worker, which posts into it.
    JobQueue engine_;
    JobQueue worker_;
};

}  // namespace tlw
