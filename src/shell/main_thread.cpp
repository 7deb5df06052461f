#include "shell/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

#include "base/panic.hpp"

namespace tlw::shell {
namespace {

std::atomic<std::thread::id> main_thread_id{};

gboolean run_once(gpointer data) {
    try {
        (*static_cast<std::function<void()>*>(data))();
    } catch (...) {
        handle_caught_panic();
    }
    return G_SOURCE_REMOVE;
}

void release(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void set_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool is_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void on_main_thread(std::function<void()> fn) {
    auto* held = new std::function<void()>(std::move(fn));
    if (is_main_thread()) {
        run_once(held);
        release(held);
        return;
    }
    // Not g_main_context_invoke: when no thread owns the default context (before the loop starts,
    // after it ends) that runs the function on the calling thread, and a worker would then answer
    // and release the web view's replies and requests itself.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_once, held, release);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace tlw::shell
