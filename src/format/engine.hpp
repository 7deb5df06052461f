#pragma once
// The typesetting engine: a Node process running engine/engine.js, which holds one Typst compiler.
// The process starts on first use with the embedded serif faces, an empty private workspace, the
// package cache reached through XDG_CACHE_HOME and downloads blocked by a proxy at a closed loopback
// port. Requests go one at a time; every request has a deadline, after which the process is killed.
// A process that ends (end of file, a kill, a failed start) is started afresh on the next request,
// and one found ended while idle takes that request itself. One whose resident memory passes the
// limit while a request waits is stopped, failing that request; one left past two thirds of the
// limit after a compile (where the next compile would take it past the limit) is replaced before
// the next compile, so a compile and the PDF or the pages taken from it
// afterwards always come from the same process.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tlw::format {

/// How long one request may take before the engine is killed.
inline constexpr std::chrono::milliseconds kEngineDeadline{120'000};
/// Resident memory past which the engine is stopped during a request, or replaced before its next
/// compile when it stays there after one (it grows with every distinct compile and gives nothing
/// back).
inline constexpr std::uint64_t kEngineMemoryLimit = 1536ull * 1024 * 1024;

struct EngineOptions {
    std::filesystem::path script;         // engine.js, with its node_modules beside it
    std::filesystem::path package_cache;  // the package cache folder
    std::filesystem::path temp_dir;       // where the private working folder is made
    std::chrono::milliseconds deadline = kEngineDeadline;
    std::uint64_t memory_limit = kEngineMemoryLimit;
    // Called with the process id once a compile request is written, before its answer is read.
    std::function<void(pid_t)> on_compile_sent;
};

/// What one compile asks for.
struct EngineCompile {
    std::string markup;
    std::map<std::string, std::vector<std::uint8_t>> files;  // in-memory files, "/tlw-img-…" → bytes
    std::vector<std::string> labels;                         // section labels to locate
    std::uint64_t paragraphs = 0;                            // paragraph labels "tlw-par-0" … to locate
    // Byte ranges of the markup compiled as sources of their own, included where they stand; each
    // may use the names defined in the markup's first `definitions_end` bytes.
    std::vector<std::pair<std::size_t, std::size_t>> parts{};
    std::size_t definitions_end = 0;
    bool svg = true;  // render and split the pages
};

/// The pages of a compile rendered afterwards.
struct EngineRender {
    double svg_ms = 0;  // the whole-document SVG and its split, inside the engine
    std::vector<std::string> pages;
};

/// An error of a failed compile; `offset` is the byte offset in the markup it points at, when it
/// points into the markup.
struct EngineDiagnostic {
    std::string message;
    std::optional<std::size_t> offset;
};

struct EngineCompileResult {
    bool ok = false;
    double engine_ms = 0;  // the compile inside the engine
    double svg_ms = 0;     // the whole-document SVG and its split, inside the engine
    std::uint64_t page_count = 0;
    std::vector<std::optional<std::uint64_t>> label_pages;
    std::vector<std::optional<std::uint64_t>> paragraph_pages;
    std::vector<std::uint64_t> line_pages;      // 0-based page of each counted body line
    std::vector<double> line_ys;                // its baseline, points from the page top
    std::vector<std::string> pages;             // when rendered with the compile
    std::vector<EngineDiagnostic> diagnostics;  // errors only, when !ok
    std::uint64_t compile_id = 0;               // names this compile's document for `pdf`, when ok
};

class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Starts the process now when none runs; throws Error with the reason when it cannot start.
    void start();
    /// Compiles; throws Error with the reason when the engine cannot start, dies or misses the
    /// deadline (the process is then gone and the next request starts a new one).
    EngineCompileResult compile(const EngineCompile& request);
    /// The names among `families` that the engine knows as font families, in their order.
    std::vector<std::string> probe_fonts(const std::vector<std::string>& families);
    /// The PDF of the document of compile `compile_id`; throws Error("no compiled document") unless
    /// that compile succeeded and is still the last one of the running process.
    std::vector<std::uint8_t> pdf(std::uint64_t compile_id);
    /// The pages of compile `compile_id`, made without them; the same errors as `pdf`.
    EngineRender render(std::uint64_t compile_id);

    /// The running process, or 0.
    pid_t pid();
    /// How many processes were started so far.
    int starts();
    /// Resident memory of the process at its last answer.
    std::uint64_t last_rss();

    // Test seams: a shorter deadline, a lower memory limit.
    void set_deadline(std::chrono::milliseconds deadline);
    void set_memory_limit(std::uint64_t bytes);

    struct Process;

private:
    std::mutex mutex_;
    EngineOptions options_;
    std::unique_ptr<Process> process_;
    int starts_ = 0;
    bool replace_ = false;
    std::uint64_t rss_ = 0;
    std::uint64_t compiles_ = 0;      // successful compiles so far, the last one's id
    std::uint64_t held_compile_ = 0;  // the compile whose document the process holds, 0 for none
    int held_start_ = 0;              // the start of the process that holds it
};

}  // namespace tlw::format
