// panic_probe MODE — panics the way MODE says, through the real process entry path.
//   main      a panic on the main thread (the process ends with 101)
//   worker    a panic on a worker thread; the main thread then prints "main goes on" and ends with 0
//   foreign   a non-panic exception escaping the main thread
//   twice     two panics caught by the code, then a normal end
#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/panic.hpp"

int main(int argc, char** argv) {
    tlw::install_panic_hook();
    std::string mode = argc > 1 ? argv[1] : "main";
    return tlw::run_main([&] {
        if (mode == "main") {
            tlw::panic("start-up step failed: " + std::string("no seed library"));
        }
        if (mode == "worker") {
            auto t = tlw::spawn_thread([] { tlw::panic("worker gave up"); });
            t.join();
            std::puts("main goes on");
            return;
        }
        if (mode == "foreign") {
            throw std::runtime_error("an escaped library error");
        }
        if (mode == "twice") {
            for (int i = 1; i <= 2; ++i) {
                try {
                    tlw::panic("caught panic " + std::to_string(i));
                } catch (const tlw::Panic&) {
                    tlw::clear_thread_panicking();
                }
            }
        }
    });
}
