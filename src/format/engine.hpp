#pragma once
// The typesetting engine: a Node process running engine/engine.js, which holds one Typst compiler.
// The process starts on first use with the embedded serif faces, an empty private workspace, the
// package cache reached through XDG_CACHE_HOME and downloads blocked by a proxy at a closed loopback
// port. Requests go one at a time; every request has a deadline, after which the process is killed.
// A process that ends (end of file, a kill, a failed start) is started afresh on the next request,
// and one found ended while idle takes that request itself. One whose resident memory passes the
// limit while a request waits is stopped, failing that request, except a compile on a process kept
// from before, which is done again once on a new one. Before a compile the process is kept only
// while its memory and the growth expected of that compile stay under the limit (keep_engine), so
// a compile and the PDF or the pages taken from it afterwards always come from the same process.
#include <sys/types.h>

#include <array>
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

/// What a compile is to the engine's memory, told by its pass in a typeset run: the run's first
/// compile; its first widow-fitting pass, which adds tracking to chapters, so most of the book is laid
/// out anew beside the layout kept from the compile before; or a later pass, which changes a few
/// paragraphs. Each kind grows the engine by its own amount.
enum class CompileKind { Opening, FirstFitting, LaterFitting };
inline constexpr std::size_t kCompileKinds = 3;

/// The kind of the compile of pass `pass` (0 for a run's first compile).
CompileKind compile_kind(std::uint64_t pass);

/// The largest growth of the engine's resident memory seen for each kind of compile, together with
/// the PDF or pages taken from it; only compiles on a process kept from before count, since a new
/// process's first compile grows from nothing and tells nothing of the next.
struct EngineGrowth {
    std::array<std::optional<std::uint64_t>, kCompileKinds> largest{};
};

/// Records that a compile of `kind` took the engine from `before` to `after` resident bytes.
void record_growth(EngineGrowth& growth, CompileKind kind, std::uint64_t before, std::uint64_t after);

/// Room kept under the limit beyond the expected growth, for what one compile's growth does not show.
inline constexpr std::uint64_t kEngineHeadroom = 64ull * 1024 * 1024;

/// Whether a process holding `resident` bytes is kept for a compile of `kind` under `limit`: while
/// the largest growth seen for that kind, a quarter more and the headroom still fit under the limit.
/// A kind not seen yet expects the largest growth seen of any kind; with none seen at all the process
/// is kept up to two thirds of the limit (a book's compile grows it by about half of what it holds).
bool keep_engine(std::uint64_t resident, std::uint64_t limit, CompileKind kind, const EngineGrowth& growth);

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
    bool svg = true;         // render and split the pages
    std::uint64_t pass = 0;  // which pass of a typeset run this is (compile_kind)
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
    /// The growth seen so far, over every process this engine started.
    EngineGrowth growth();

    // Test seams: a shorter deadline, a lower memory limit.
    void set_deadline(std::chrono::milliseconds deadline);
    void set_memory_limit(std::uint64_t bytes);

    struct Process;

private:
    std::mutex mutex_;
    EngineOptions options_;
    std::unique_ptr<Process> process_;
    int starts_ = 0;
    std::uint64_t rss_ = 0;
    EngineGrowth growth_;
    // The last compile's kind and the memory before it, when it ran on a process kept from before,
    // so that the PDF or pages taken from it count in its growth.
    std::optional<std::pair<CompileKind, std::uint64_t>> growing_;

    // The memory at the answer of a request made of the last compile's document (its PDF, its pages).
    void taken_from_compile(std::uint64_t rss);
    std::uint64_t compiles_ = 0;      // successful compiles so far, the last one's id
    std::uint64_t held_compile_ = 0;  // the compile whose document the process holds, 0 for none
    int held_start_ = 0;              // the start of the process that holds it
};

}  // namespace tlw::format
