/*
 * Turns a fatal failure into a text block appended to a log file, then carries it upward as an
 * exception. `panic` reports first, raises a per-thread mark and throws; a catch site ends that
 * course through `handle_caught_panic`, which reports exceptions of other types and drops the
 * mark. While the mark is up, `Locked` guards unwound by an exception poison their lock, so a
 * catch site that leaves it up would let a later ordinary exception poison locks too. Exceptions
 * that reach no catch site end in the terminate handler.
 */
#include "base/panic.hpp"

#include <backtrace.h>
#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace tlw {
namespace {

thread_local int panicking = 0;

backtrace_state* backtrace_state_once() {
    // Built once; libbacktrace's own state is safe to share between threads.
    static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return state;
}

// State handed through libbacktrace's void pointer. `index` advances only for frames written, so
// numbering starts at 0 after the skipped ones.
struct FrameWriter {
    std::string out;
    int index = 0;
    int skip = 0;
};

std::string demangle(const char* name) {
    if (!name) {
        return "<unknown>";
    }
    int status = 0;
    // The demangler returns a malloc'ed buffer, hence the `free` deleter. A plain C name such as
    // `main` fails to demangle and is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> pretty(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                       &std::free);
    return status == 0 && pretty ? std::string(pretty.get()) : std::string(name);
}

// Returning 0 keeps the walk going; any other value would stop it at this frame.
int on_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
    auto* w = static_cast<FrameWriter*>(data);
    if (w->skip > 0) {
        --w->skip;
        return 0;
    }
    char head[48];
    std::snprintf(head, sizeof head, "%4d: ", w->index++);
    w->out += head;
    if (function) {
        w->out += demangle(function);
    } else {
        char addr[32];
        std::snprintf(addr, sizeof addr, "0x%lx", static_cast<unsigned long>(pc));
        w->out += addr;
    }
    w->out += '\n';
    if (file) {
        w->out += "             at ";
        w->out += file;
        w->out += ':';
        w->out += std::to_string(line);
        w->out += '\n';
    }
    return 0;
}

void on_error(void*, const char*, int) {}

long long unix_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs < 0 ? 0 : secs;
}

void append_to_report(const std::string& block) {
    // Created private and never through a planted link: the file sits in a shared directory.
    int fd = ::open(panic_report_path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const char* p = block.data();
    size_t left = block.size();
    // A write may be short: if 200 of 500 bytes are taken, the loop goes on with the remaining
    // 300. An interrupted write is retried; any other failure drops the rest.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

std::string panic_report_path() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so `dir` is never empty and `back()` is valid.
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir + "tallowby-panic.log";
}

std::string capture_backtrace(int skip) {
    FrameWriter w;
    w.skip = skip;
    if (auto* state = backtrace_state_once()) {
        // The 1 leaves out this function's own frame; `w.skip` then drops further callers, as
        // `report_panic` does to hide itself.
        backtrace_full(state, 1, on_frame, on_error, &w);
    }
    return w.out;
}

std::string format_panic_block(long long seconds, std::string_view location, std::string_view message,
                               std::string_view backtrace) {
    std::string block;
    block.reserve(64 + location.size() + message.size() + backtrace.size());
    block += "=== PANIC @ unix:";
    block += std::to_string(seconds);
    block += " ===\nlocation: ";
    block += location;
    block += "\nmessage: ";
    block += message;
    block += "\n\nbacktrace:\n";
    block += backtrace;
    block += "\n\n";
    return block;
}

void report_panic(std::string_view message, const std::source_location& where) noexcept {
    try {
        std::string location = std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
                               std::to_string(where.column() == 0 ? 1 : where.column());
        std::string trace = capture_backtrace(1);
        // Trimmed so that the newlines ending the block leave exactly one blank line after the
        // trace.
        while (!trace.empty() && trace.back() == '\n') {
            trace.pop_back();
        }
        append_to_report(format_panic_block(unix_seconds(), location, message, trace));
    } catch (...) {
        // The report is best effort; a failure here must not change the panic's course.
    }
}

void panic(std::string message, std::source_location where) {
    report_panic(message, where);
    // Must precede the throw, because guards read the mark while the stack unwinds.
    ++panicking;
    throw Panic(std::move(message));
}

bool thread_is_panicking() noexcept { return panicking > 0; }

void clear_thread_panicking() noexcept { panicking = 0; }

// The bare rethrow needs an exception in flight, otherwise it terminates the process. `Panic` is
// matched before its base `std::exception`, or it would be reported twice.
std::string handle_caught_panic(const std::source_location& where) {
    std::string message;
    try {
        throw;
    } catch (const Panic& p) {
        message = p.message;
    } catch (const std::exception& e) {
        message = e.what();
        report_panic(message, where);
    } catch (...) {
        message = "<non-string panic payload>";
        report_panic(message, where);
    }
    clear_thread_panicking();
    return message;
}

void install_panic_hook() {
    backtrace_state_once();
    std::set_terminate([] {
        // Something escaped without a catch site (a noexcept boundary, a foreign thread).
        if (auto ex = std::current_exception()) {
            try {
                std::rethrow_exception(ex);
            } catch (const Panic&) {
            } catch (const std::exception& e) {
                report_panic(e.what(), std::source_location::current());
            } catch (...) {
                report_panic("<non-string panic payload>", std::source_location::current());
            }
        } else {
            report_panic("terminate called without an active exception", std::source_location::current());
        }
        // Ends at once without running destructors or exit handlers, with the same status
        // `run_main` returns.
        std::_Exit(101);
    });
}

int run_main(const std::function<void()>& body) {
    try {
        body();
        return 0;
    } catch (...) {
        handle_caught_panic();
        return 101;
    }
}

// An exception leaving a thread's top function would terminate the whole process, so all are
// caught here. The caller must join or detach the returned thread.
std::thread spawn_thread(std::function<void()> body) {
    return std::thread([body = std::move(body)] {
        try {
            body();
        } catch (...) {
            handle_caught_panic();
        }
    });
}

}  // namespace tlw
