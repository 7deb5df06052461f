/*
 * Carries a command through one job on the worker and, only if it yields an engine step, a second
 * on the engine queue that makes the answer.
 */
#include "lib/command_queues.hpp"

#include <memory>
#include <utility>

namespace tlw {

CommandQueues::CommandQueues(const CommandRegistry& registry, States states, JobQueue::PostBack post_back)
    : registry_(registry), states_(states), engine_(post_back), worker_(post_back) {}

CommandQueues::~CommandQueues() { close(); }

void CommandQueues::close() {
    // The worker goes first because its jobs feed the engine queue.
    worker_.close();
    engine_.close();
}

void CommandQueues::post_command(std::string name, Payload payload, Answer answer, Fail fail) {
    // Both callbacks are copied here, so the engine job keeps its own after the worker's job takes
    // the original failure callback.
    auto work = [this, name = std::move(name), payload = std::move(payload), answer, fail]() -> std::function<void()> {
        Outcome o = dispatch_until_engine(registry_, states_, name, payload);
        if (!o.engine_step) {
            return answer(std::move(o));
        }
        // The answer travels with the engine step; the worker's own delivery has nothing to say.
        auto step = std::move(o.engine_step);
        engine_.post(Job{[step, answer] { return answer(finish_outcome(step())); }, fail});
        return [] {};
    };
    worker_.post(Job{std::move(work), std::move(fail)});
}

}  // namespace tlw
