#include "shell/project_watch.hpp"

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "log/log.hpp"
#include "shell/gobject.hpp"

namespace tlw::shell {

struct ProjectWatch::Inner {
    States states;
    Post post;
    std::uint64_t watched = 0;  // the opening whose folder is monitored
    std::uint64_t reading = 0;  // an opening whose path the worker is reading
    GRef<GFileMonitor> monitor;
    gulong handler = 0;
    std::array<std::string, 3> names;  // the file, its log and its shared index, in their folder
    // Set while a check waits on the worker: a burst of changes (a copy written in pieces, our own
    // commit touching all three names) queues one check, and a change after it began queues another.
    std::shared_ptr<std::atomic<bool>> check_queued = std::make_shared<std::atomic<bool>>(false);

    void stop() {
        if (monitor) {
            g_signal_handler_disconnect(monitor.get(), handler);
            g_file_monitor_cancel(monitor.get());
            monitor.reset();
        }
        watched = 0;
    }

    void watch(std::uint64_t instance, const std::optional<std::string>& path);

    bool is_ours(GFile* file) const {
        if (!file) {
            return false;
        }
        GString_ base(g_file_get_basename(file));
        return base && (names[0] == base.get() || names[1] == base.get() || names[2] == base.get());
    }

    void queue_check() {
        if (check_queued->exchange(true)) {
            return;
        }
        auto work = [app = states.app, queued = check_queued]() -> std::function<void()> {
            queued->store(false);
            app->let_go_if_changed();
            return [] {};
        };
        post(Job{std::move(work), [](const std::string& text) {
                     log::warn("tlw::shell", "[project] checking the open project's file failed: " + text);
                 }});
    }
};

namespace {

void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
    auto* inner = static_cast<ProjectWatch::Inner*>(data);
    switch (event) {
        case G_FILE_MONITOR_EVENT_CHANGED:
        case G_FILE_MONITOR_EVENT_DELETED:
        case G_FILE_MONITOR_EVENT_CREATED:
        case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
        case G_FILE_MONITOR_EVENT_MOVED:
        case G_FILE_MONITOR_EVENT_RENAMED:
        case G_FILE_MONITOR_EVENT_MOVED_IN:
        case G_FILE_MONITOR_EVENT_MOVED_OUT:
            // A rename names the old name first and the new one second: either may be ours.
            if (inner->is_ours(file) || inner->is_ours(other)) {
                inner->queue_check();
            }
            break;
        default: break;  // the hint after a write's close follows a change already seen; unmounts
    }
}

}  // namespace

void ProjectWatch::Inner::watch(std::uint64_t instance, const std::optional<std::string>& path) {
    reading = 0;
    if (instance == watched) {
        return;
    }
    stop();
    if (instance == 0 || !path) {
        return;
    }
    // Marked as watched even when no monitor can be made, so that each later command does not try
    // again: the check at the next command still holds.
    watched = instance;
    GRef<GFile> file(g_file_new_for_path(path->c_str()));
    GRef<GFile> folder(g_file_get_parent(file.get()));
    GString_ base(g_file_get_basename(file.get()));
    if (!folder || !base) {
        return;
    }
    GError* error = nullptr;
    monitor.reset(g_file_monitor_directory(folder.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
    if (!monitor) {
        log::warn("tlw::shell", std::string("[project] the project's folder cannot be watched: ") +
                                    (error ? error->message : "no reason given"));
        g_clear_error(&error);
        return;
    }
    names = {base.get(), std::string(base.get()) + "-wal", std::string(base.get()) + "-shm"};
    handler = g_signal_connect(monitor.get(), "changed", G_CALLBACK(on_changed), this);
}

ProjectWatch::ProjectWatch(States states, Post post) : inner_(std::make_shared<Inner>()) {
    inner_->states = states;
    inner_->post = std::move(post);
}

ProjectWatch::~ProjectWatch() { inner_->stop(); }

std::uint64_t ProjectWatch::watched() const { return inner_->watched; }

void ProjectWatch::follow() {
    Inner& inner = *inner_;
    const std::uint64_t now = inner.states.app->instance.load();
    if (now == inner.watched || (now != 0 && now == inner.reading)) {
        return;
    }
    if (now == 0) {
        inner.stop();
        return;
    }
    // The path is read on the worker, between commands, where it always goes with the opening read
    // beside it; the answer comes back here.
    inner.reading = now;
    std::weak_ptr<Inner> weak = inner_;
    auto work = [app = inner.states.app, weak]() -> std::function<void()> {
        std::uint64_t instance = app->instance.load();
        std::optional<std::string> path = *app->path.lock();
        return [weak, instance, path = std::move(path)] {
            if (auto live = weak.lock()) {
                live->watch(instance, path);
            }
        };
    };
    inner.post(Job{std::move(work), [weak](const std::string& text) {
                       if (auto live = weak.lock()) {
                           live->reading = 0;
                       }
                       log::warn("tlw::shell", "[project] reading the open project's path failed: " + text);
                   }});
}

}  // namespace tlw::shell
