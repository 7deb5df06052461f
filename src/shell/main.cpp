// tallowby — the application's entry: the panic hook, then the start-up sequence. Reads no
// arguments and no variables of its own.
#include "base/panic.hpp"
#include "shell/app.hpp"

int main() {
    tlw::install_panic_hook();
    int code = 0;
    int status = tlw::run_main([&] { code = tlw::shell::run({}); });
    return status != 0 ? status : code;
}
