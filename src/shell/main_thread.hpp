#pragma once
// main_thread — hands work from any thread to the GTK main loop, where windows, web views and the
// replies they hold may be touched.
#include <functional>

namespace tlw::shell {

/// Runs `fn` on the main thread, in the loop's default context; a panic inside it is reported and
/// goes no further. `fn` is released on the main thread too.
void on_main_thread(std::function<void()> fn);

}  // namespace tlw::shell
