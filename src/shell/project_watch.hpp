#pragma once
// project_watch — the open project's file, its log and the log's shared index, watched for changes
// from outside while the application runs. A change to any of the three names lets the worker, where
// commands run, check the open project at once (AppState::let_go_if_changed), so a file put in its
// place is let go of, and the old log and index are taken from beside it, while the window sits idle
// rather than at the next command. Our own commits change the same names: their check finds the
// file as the connection left it and does nothing. Used on the main thread only; the watch itself
// takes no shared state's lock there.
#include <cstdint>
#include <functional>
#include <memory>

#include "lib/job_queue.hpp"
#include "lib/states.hpp"

namespace tlw::shell {

class ProjectWatch {
public:
    /// Queues work on the worker where commands run.
    using Post = std::function<void(Job)>;

    ProjectWatch(States states, Post post);
    ~ProjectWatch();
    ProjectWatch(const ProjectWatch&) = delete;
    ProjectWatch& operator=(const ProjectWatch&) = delete;

    /// Follows the open project: call after each command's answer. A project opened since is
    /// watched once the worker has read its path; one closed since is no longer watched.
    void follow();

    /// The opening of a project being watched (AppState::instance), 0 when none is.
    std::uint64_t watched() const;

    struct Inner;

private:
    std::shared_ptr<Inner> inner_;
};

}  // namespace tlw::shell
