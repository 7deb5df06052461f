#pragma once
// app — the start-up sequence: shared states, plug-ins, URL schemes, the dispatcher, the
// configuration built on its own thread, the main window, the setup step, then the event loop.
#include <functional>

#include "shell/shell.hpp"

namespace tlw::shell {

/// Points where the test build adds automation and scripted services; the shipped executable
/// passes none.
struct RunHooks {
    std::function<void(Shell&)> before_windows;  // the web context exists, no window yet
    std::function<void()> on_context_thread;     // runs first on the configuration thread
};

/// Runs the application until it quits; returns the exit status the page asked for (0 otherwise).
/// Every failure on the way is a panic.
int run(const RunHooks& hooks);

}  // namespace tlw::shell
