#pragma once
// panic — the fatal-failure path. A panic is a bug or a failed start-up step: it appends one report
// block to "tallowby-panic.log" in the temporary directory at the moment it is raised, then unwinds as
// a `Panic` exception. Catch sites (the dispatcher, GLib callbacks, thread tops, main) decide what
// happens next: main ends the process with status 101, a worker thread just ends, the dispatcher
// answers an error. Holding a poisonable lock while a panic unwinds poisons it.
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>

namespace tlw {

/// The exception a panic unwinds as; its report block is already written.
struct Panic : std::exception {
    std::string message;
    explicit Panic(std::string m) : message(std::move(m)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

/// Writes the report block, marks the thread as panicking and throws `Panic`.
[[noreturn]] void panic(std::string message, std::source_location where = std::source_location::current());

/// Appends one report block; never throws, never takes a lock. Used by `panic` and by catch sites
/// that meet an exception that was not raised through `panic`.
void report_panic(std::string_view message, const std::source_location& where) noexcept;

/// The report block text for the given parts (exposed for tests).
std::string format_panic_block(long long seconds, std::string_view location, std::string_view message,
                               std::string_view backtrace);

/// Path of the report file: $TMPDIR (or /tmp) joined with "tallowby-panic.log".
std::string panic_report_path();

/// Backtrace of the calling thread as numbered lines.
std::string capture_backtrace(int skip = 0);

/// True while a panic unwinds on this thread (locks use it to decide on poisoning).
bool thread_is_panicking() noexcept;

/// Clears the panicking mark once a catch site has handled the panic.
void clear_thread_panicking() noexcept;

/// Turns whatever exception is in flight into its report message, reporting it first unless it is a
/// `Panic` (already reported). Call inside a catch block.
std::string handle_caught_panic(const std::source_location& where = std::source_location::current());

/// Installs the process-wide handlers (terminate handler) so that nothing fatal escapes unreported.
void install_panic_hook();

/// Runs the process body: a panic escaping it ends the process with status 101.
int run_main(const std::function<void()>& body);

/// Starts a thread whose panic ends only that thread (after its report block).
std::thread spawn_thread(std::function<void()> body);

}  // namespace tlw
