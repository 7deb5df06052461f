#pragma once
// main_thread — hands work from any thread to the GTK main loop, where windows, web views and the
// replies they hold may be touched.
#include <functional>

namespace tlw::shell {

/// Records the calling thread as the main thread: the one that runs the loop. Called once at
/// start-up, before any other thread can hand work over.
void set_main_thread();

/// True on the thread recorded by `set_main_thread`.
bool is_main_thread();

/// Runs `fn` on the main thread: at once when called there, otherwise from the loop's default
/// context at its next turn (never on the calling thread, even while the loop is not running: a
/// delivery that no loop will run is kept, not run or released elsewhere). A panic inside it is
/// reported and goes no further. `fn` is released on the main thread too.
void on_main_thread(std::function<void()> fn);

}  // namespace tlw::shell
