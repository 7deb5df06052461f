#include "shell/main_thread.hpp"

#include <glib.h>

#include "base/panic.hpp"

namespace tlw::shell {

void on_main_thread(std::function<void()> fn) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (...) {
                handle_caught_panic();
            }
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tlw::shell
