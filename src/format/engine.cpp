#include "format/engine.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/errors.hpp"
#include "base/json_io.hpp"
#include "format/fonts_embedded.hpp"
#include "log/log.hpp"

extern char** environ;

namespace tlw::format {
namespace {

constexpr const char* kTarget = "tlw::format";
using Clock = std::chrono::steady_clock;

// A file descriptor closed with its owner.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A failure of the process itself (it ended, missed its deadline, could not be reached): the process
// is ended and the next request starts a new one. Errors the engine answers are plain Errors.
struct ProcessFailure {
    std::string reason;
    bool deadline = false;
    bool memory = false;  // stopped past the memory limit
};

constexpr const char* kStopped = "the typesetting engine stopped unexpectedly";

// How often a wait for the engine looks at its memory.
constexpr long long kMemoryCheckMs = 50;

// The state letter of process `pid` ('R', 'S', 'Z', …), or 'X' when it cannot be read.
char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 'X';
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 'X' : line[close + 2];
}

// Resident memory of process `pid` in bytes, 0 when it cannot be read.
std::uint64_t resident_memory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A socket bound to a loopback port and never listening: connections to it are refused for as long
// as it is held, so a proxy URL naming it makes every download fail at once.
Fd closed_loopback_port(int& port) {
    Fd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd < 0) throw ProcessFailure{errno_text("socket")};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw ProcessFailure{errno_text("bind")};
    socklen_t len = sizeof addr;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw ProcessFailure{errno_text("getsockname")};
    port = ntohs(addr.sin_port);
    return s;
}

// Our own packages (engine/packages/<namespace>/<name>/<version>/…) copied into the package cache
// where a file is missing or differs. Folders are made private; a cache folder that is a link or
// belongs to someone else is left alone.
// Answers false when the cache folder is not ours to use: the engine then gets no package folder.
bool install_packages(const std::filesystem::path& source, const std::filesystem::path& cache) {
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    struct stat st {};
    if (::lstat(cache.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        log::warn(kTarget, "[format] package cache " + cache.string() + " is not a folder of ours; not used");
        return false;
    }
    ::chmod(cache.c_str(), 0700);
    if (!std::filesystem::is_directory(source, ec)) return true;
    for (auto it = std::filesystem::recursive_directory_iterator(source, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        auto rel = std::filesystem::relative(it->path(), source, ec);
        auto target = cache / rel;
        if (it->is_directory(ec)) {
            std::filesystem::create_directories(target, ec);
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream have_in(target, std::ios::binary);
        std::string have((std::istreambuf_iterator<char>(have_in)), std::istreambuf_iterator<char>());
        if (have_in.is_open() && have == want) continue;
        std::filesystem::create_directories(target.parent_path(), ec);
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            log::warn(kTarget, "[format] could not write " + target.string() + ": " + std::strerror(errno));
            continue;
        }
        bool ok = ::write(fd, want.data(), want.size()) == static_cast<ssize_t>(want.size());
        ::close(fd);
        if (!ok) log::warn(kTarget, "[format] could not write " + target.string());
    }
    return true;
}

std::string frame_of(std::string_view body) {
    std::string out(4, '\0');
    auto n = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    out.append(body);
    return out;
}

}  // namespace

struct Engine::Process {
    pid_t pid = 0;
    std::uint64_t memory_limit = 0;  // resident bytes past which a wait ends the process; 0: none
    Fd sock;                         // our end of the request/answer socket (the engine's stdin and stdout)
    Fd proxy;                        // the refused loopback port
    std::thread stderr_reader;
    std::filesystem::path private_dir;
    std::map<std::string, std::size_t> files;  // in-memory files the engine holds: path → content hash
    int next_id = 1;
    int compiles = 0;  // compiles answered

    ~Process() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        sock.reset();
        if (stderr_reader.joinable()) stderr_reader.join();
        std::error_code ec;
        if (!private_dir.empty()) std::filesystem::remove_all(private_dir, ec);
    }

    void write_all(const std::string& bytes, Clock::time_point deadline) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(sock.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                wait_for(POLLOUT, deadline);
                continue;
            }
            throw ProcessFailure{kStopped};
        }
    }

    // Waits for the socket, looking at the process's resident memory every few milliseconds: a
    // compile can grow far past the limit before it answers, so the limit holds during the wait too.
    void wait_for(short events, Clock::time_point deadline) {
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) throw ProcessFailure{"", true};
            pollfd p{sock.fd, events, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kMemoryCheckMs)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw ProcessFailure{errno_text("poll")};
            if (r > 0) return;
            if (memory_limit > 0 && resident_memory(pid) > memory_limit) {
                throw ProcessFailure{"the typesetting engine went past its memory limit of " +
                                         std::to_string(memory_limit / (1024 * 1024)) + " MB and was stopped",
                                     false, true};
            }
        }
    }

    // Whether the process still runs and has said nothing since its last answer. One that ended
    // while idle is reaped here, so that it is not mistaken for a fresh one later; one still dying
    // (its main thread gone, others not yet) counts as ended.
    bool idle_and_alive() {
        if (pid <= 0) return false;
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            pid = 0;
            return false;
        }
        if (process_state(pid) == 'Z') return false;
        pollfd p{sock.fd, POLLIN, 0};
        int n = ::poll(&p, 1, 0);
        // Readable while idle means the end of the stream (or words out of turn): it is done for.
        return n == 0;
    }

    void read_exact(char* out, std::size_t size, Clock::time_point deadline) {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::recv(sock.fd, out + done, size - done, MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) throw ProcessFailure{kStopped};
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                wait_for(POLLIN, deadline);
                continue;
            }
            throw ProcessFailure{kStopped};
        }
    }

    std::string read_frame(Clock::time_point deadline) {
        unsigned char len[4];
        read_exact(reinterpret_cast<char*>(len), 4, deadline);
        std::uint32_t n = len[0] | (len[1] << 8) | (len[2] << 16) | (static_cast<std::uint32_t>(len[3]) << 24);
        std::string body(n, '\0');
        read_exact(body.data(), n, deadline);
        return body;
    }
};

namespace {

// One request and its answer; `raw` receives the answer's byte frame when it has one.
json round_trip(Engine::Process& p, json header, const std::string* bytes, std::string* raw, Clock::time_point deadline,
                const std::function<void()>& sent = nullptr) {
    int id = p.next_id++;
    header["id"] = id;
    if (bytes) header["bytes"] = bytes->size();
    std::string out = frame_of(to_json_text(header));
    if (bytes) out += frame_of(*bytes);
    p.write_all(out, deadline);
    if (sent) sent();
    json answer;
    try {
        answer = parse_json(p.read_frame(deadline));
    } catch (const Error& e) {
        throw ProcessFailure{std::string("the typesetting engine sent a malformed answer: ") + e.what()};
    }
    if (!answer.is_object() || !answer.contains("id") || answer["id"] != id) {
        throw ProcessFailure{"the typesetting engine answered out of turn"};
    }
    if (answer.contains("bytes")) {
        std::string body = p.read_frame(deadline);
        if (raw) *raw = std::move(body);
    }
    if (answer.contains("error")) {
        const json& e = answer["error"];
        throw Error(e.is_string() ? e.get<std::string>() : to_json_text(e));
    }
    return answer;
}

std::vector<std::optional<std::uint64_t>> page_list(const json& v) {
    std::vector<std::optional<std::uint64_t>> out;
    // The reader keeps an array of numbers 0..255 as one binary value: every label found, all on
    // the first 256 pages.
    if (v.is_binary()) {
        for (std::uint8_t page : v.get_binary()) out.emplace_back(page);
        return out;
    }
    if (!v.is_array()) return out;
    for (const auto& e : v) {
        if (e.is_number_unsigned() || e.is_number_integer()) {
            out.emplace_back(e.get<std::uint64_t>());
        } else {
            out.emplace_back(std::nullopt);
        }
    }
    return out;
}

// An array of numbers, or the binary value the reader makes of one whose numbers are all bytes.
template <class Number>
std::vector<Number> number_list(const json& v) {
    std::vector<Number> out;
    if (v.is_binary()) {
        for (std::uint8_t b : v.get_binary()) out.push_back(static_cast<Number>(b));
        return out;
    }
    if (!v.is_array()) return out;
    for (const auto& e : v) out.push_back(e.is_number() ? e.get<Number>() : Number{});
    return out;
}

// Reads the split pages the engine wrote one after the other to the private folder, each into its
// own string, and removes the file.
std::vector<std::string> read_pages(const std::filesystem::path& file, const json& sizes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ProcessFailure{"the typesetting engine left no pages"};
    std::vector<std::string> pages;
    for (const auto& size : sizes) {
        std::string page(size.get<std::size_t>(), '\0');
        if (!in.read(page.data(), static_cast<std::streamsize>(page.size()))) {
            throw ProcessFailure{"the typesetting engine left fewer page bytes than it announced"};
        }
        pages.push_back(std::move(page));
    }
    in.close();
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return pages;
}

void forward_stderr(int fd) {
    std::string pending;
    char buf[4096];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            if (nl > 0) log::info(kTarget, "[format] engine: " + pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
    if (!pending.empty()) log::info(kTarget, "[format] engine: " + pending);
    ::close(fd);
}

// The environment of the engine: ours, less proxies and cache settings, plus its own.
std::vector<std::string> engine_environment(const std::filesystem::path& cache_home, int proxy_port) {
    static const char* dropped[] = {"XDG_CACHE_HOME", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy",
                                    "ALL_PROXY",      "all_proxy",   "NO_PROXY",    "no_proxy",   "NODE_OPTIONS"};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        bool drop = false;
        for (const char* name : dropped) {
            std::string prefix = std::string(name) + "=";
            if (kv.substr(0, prefix.size()) == prefix) drop = true;
        }
        if (!drop) env.emplace_back(kv);
    }
    std::string proxy = "http://127.0.0.1:" + std::to_string(proxy_port);
    env.push_back("XDG_CACHE_HOME=" + cache_home.string());
    env.push_back("HTTPS_PROXY=" + proxy);
    env.push_back("https_proxy=" + proxy);
    env.push_back("HTTP_PROXY=" + proxy);
    env.push_back("http_proxy=" + proxy);
    return env;
}

std::unique_ptr<Engine::Process> start_process(const EngineOptions& options) {
    auto started = Clock::now();
    // The start has the full deadline whatever the requests have: it is short work, and a loaded
    // machine must not turn it into a failure.
    auto deadline = started + kEngineDeadline;
    auto p = std::make_unique<Engine::Process>();

    // Private folder: root/ is the empty workspace, cache/typst/packages leads to the package cache.
    std::string tmpl = (options.temp_dir / "tlw-engine-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw ProcessFailure{errno_text("could not make the engine's folder")};
    p->private_dir = tmpl;
    std::error_code ec;
    std::filesystem::create_directory(p->private_dir / "root", ec);
    std::filesystem::create_directories(p->private_dir / "cache" / "typst", ec);
    if (install_packages(options.script.parent_path() / "packages", options.package_cache)) {
        std::filesystem::create_directory_symlink(options.package_cache,
                                                  p->private_dir / "cache" / "typst" / "packages", ec);
        if (ec) throw ProcessFailure{"could not link the package cache: " + ec.message()};
    }

    int port = 0;
    p->proxy = closed_loopback_port(port);

    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw ProcessFailure{errno_text("socketpair")};
    p->sock = Fd(sv[0]);
    Fd child_sock(sv[1]);
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw ProcessFailure{errno_text("pipe")};
    Fd err_read(err_pipe[0]);
    Fd err_write(err_pipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child_sock.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, child_sock.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
    std::string script = options.script.string();
    std::string root = (p->private_dir / "root").string();
    std::vector<std::string> args = {"node", script, root};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_strings = engine_environment(p->private_dir / "cache", port);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw ProcessFailure{std::string("could not run node: ") + std::strerror(rc)};
    p->pid = pid;
    child_sock.reset();
    err_write.reset();
    int fd = err_read.fd;
    err_read.fd = -1;
    p->stderr_reader = std::thread(forward_stderr, fd);

    try {
        for (const auto& face : embedded_serif_faces()) {
            std::string bytes(reinterpret_cast<const char*>(face.bytes.data()), face.bytes.size());
            round_trip(*p, json{{"cmd", "addFont"}}, &bytes, nullptr, deadline);
        }
        round_trip(*p, json{{"cmd", "init"}}, nullptr, nullptr, deadline);
    } catch (const Error& e) {
        throw ProcessFailure{e.what()};
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    log::info(kTarget, "[format] engine started (pid " + std::to_string(pid) + ") in " + std::to_string(ms) + "ms");
    return p;
}

std::size_t content_hash(const std::vector<std::uint8_t>& bytes) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ^
           bytes.size();
}

}  // namespace

CompileKind compile_kind(std::uint64_t pass) {
    if (pass == 0) return CompileKind::Opening;
    return pass == 1 ? CompileKind::FirstFitting : CompileKind::LaterFitting;
}

void record_growth(EngineGrowth& growth, CompileKind kind, std::uint64_t before, std::uint64_t after) {
    auto& largest = growth.largest[static_cast<std::size_t>(kind)];
    const std::uint64_t grew = after > before ? after - before : 0;
    if (!largest || grew > *largest) largest = grew;
}

bool keep_engine(std::uint64_t resident, std::uint64_t limit, CompileKind kind, const EngineGrowth& growth) {
    std::optional<std::uint64_t> expected = growth.largest[static_cast<std::size_t>(kind)];
    if (!expected) {
        for (const auto& seen : growth.largest) {
            if (seen && (!expected || *seen > *expected)) expected = seen;
        }
    }
    if (!expected) return resident <= limit / 3 * 2;
    const std::uint64_t needed = resident + *expected + *expected / 4 + kEngineHeadroom;
    return needed <= limit;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {}
Engine::~Engine() = default;

pid_t Engine::pid() {
    std::lock_guard<std::mutex> g(mutex_);
    return process_ ? process_->pid : 0;
}

int Engine::starts() {
    std::lock_guard<std::mutex> g(mutex_);
    return starts_;
}

std::uint64_t Engine::last_rss() {
    std::lock_guard<std::mutex> g(mutex_);
    return rss_;
}

EngineGrowth Engine::growth() {
    std::lock_guard<std::mutex> g(mutex_);
    return growth_;
}

void Engine::set_deadline(std::chrono::milliseconds deadline) {
    std::lock_guard<std::mutex> g(mutex_);
    options_.deadline = deadline;
}

void Engine::set_memory_limit(std::uint64_t bytes) {
    std::lock_guard<std::mutex> g(mutex_);
    options_.memory_limit = bytes;
}

namespace {

// 120 or 1.5: whole seconds without a fraction.
std::string seconds_text(std::chrono::milliseconds d) {
    char buf[32];
    if (d.count() % 1000 == 0) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d.count() / 1000));
    } else {
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(d.count()) / 1000.0);
    }
    return buf;
}

// Runs `work` against a running process, starting one first when there is none. A failure of the
// process ends it and is rethrown as an Error with its reason; errors the engine answers pass as
// they are. With `again_past_limit`, work that a process kept from an earlier compile took past the
// memory limit runs once more on a new process: what the kept process held may be what took it
// past, and keeping it must never fail a compile that a new process can do.
template <class Work>
auto with_process(std::unique_ptr<Engine::Process>& process, int& starts, const EngineOptions& options, Work work,
                  bool again_past_limit = false) -> decltype(work(*process)) {
    if (process && !process->idle_and_alive()) {
        // It ended between requests (killed, crashed, run out of memory): nothing was asked of it
        // yet, so a new one takes the request as if nothing had happened.
        log::info(kTarget, "[format] engine ended while idle; starting a new one");
        process.reset();
    }
    if (!process) {
        ++starts;
        try {
            process = start_process(options);
        } catch (const ProcessFailure& f) {
            std::string why = f.deadline ? "it did not answer in time" : f.reason;
            log::info(kTarget, "[format] engine could not start: " + why);
            throw Error("the typesetting engine could not start: " + why);
        }
    }
    const bool kept = process->compiles > 0;
    process->memory_limit = options.memory_limit;
    try {
        return work(*process);
    } catch (const ProcessFailure& f) {
        process.reset();
        if (f.memory && kept && again_past_limit) {
            log::info(kTarget,
                      "[format] engine kept from before went past its memory limit; compiling again on a new one");
            return with_process(process, starts, options, work);
        }
        std::string why = f.deadline ? "the typesetting engine did not finish within " +
                                           seconds_text(options.deadline) + " s and was stopped"
                                     : f.reason;
        log::info(kTarget, "[format] engine stopped: " + why);
        throw Error(why);
    }
}

}  // namespace

void Engine::start() {
    std::lock_guard<std::mutex> g(mutex_);
    with_process(process_, starts_, options_, [](Process&) {});
}

EngineCompileResult Engine::compile(const EngineCompile& request) {
    std::lock_guard<std::mutex> g(mutex_);
    const CompileKind kind = compile_kind(request.pass);
    // The engine gives no memory back: one that this compile would take past the limit is replaced
    // first, or the compile would be stopped there and done again on a new one.
    if (process_ && !keep_engine(rss_, options_.memory_limit, kind, growth_)) {
        log::info(kTarget, "[format] engine replaced: " + std::to_string(rss_ / (1024 * 1024)) + " MB resident");
        process_.reset();
    }
    held_compile_ = 0;
    growing_.reset();
    auto attempt = [&](Process& p) {
        const bool kept = p.compiles > 0;
        const std::uint64_t before = rss_;
        auto deadline = Clock::now() + options_.deadline;
        json files = json::array();
        for (const auto& [path, bytes] : request.files) {
            files.push_back(path);
            std::size_t h = content_hash(bytes);
            auto it = p.files.find(path);
            if (it != p.files.end() && it->second == h) continue;
            std::string body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            round_trip(p, json{{"cmd", "setFile"}, {"path", path}}, &body, nullptr, deadline);
            p.files[path] = h;
        }
        for (auto it = p.files.begin(); it != p.files.end();) {
            it = request.files.count(it->first) ? std::next(it) : p.files.erase(it);
        }
        json header{{"cmd", "compile"},         {"markup", request.markup},
                    {"labels", request.labels}, {"paragraphs", request.paragraphs},
                    {"files", files},           {"svg", request.svg},
                    {"parts", request.parts},   {"definitions", request.definitions_end}};
        pid_t pid = p.pid;
        json answer = round_trip(p, header, nullptr, nullptr, deadline, [&] {
            if (options_.on_compile_sent) options_.on_compile_sent(pid);
        });
        EngineCompileResult out;
        out.ok = answer.value("ok", false);
        out.engine_ms = answer.value("ms", 0.0);
        out.svg_ms = answer.value("svgMs", 0.0);
        ++p.compiles;
        rss_ = answer.value("rss", std::uint64_t{0});
        if (kept) {
            record_growth(growth_, kind, before, rss_);
            growing_ = std::make_pair(kind, before);
        }
        if (!out.ok) {
            for (const auto& d : answer.value("diagnostics", json::array())) {
                EngineDiagnostic diag;
                diag.message = d.value("message", std::string());
                if (d.contains("offset") && d["offset"].is_number()) diag.offset = d["offset"].get<std::size_t>();
                out.diagnostics.push_back(std::move(diag));
            }
            return out;
        }
        out.compile_id = ++compiles_;
        held_compile_ = out.compile_id;
        held_start_ = starts_;
        out.page_count = answer.value("pages", std::uint64_t{0});
        out.label_pages = page_list(answer.value("sections", json::array()));
        out.paragraph_pages = page_list(answer.value("paras", json::array()));
        out.line_pages = number_list<std::uint64_t>(answer.value("linePages", json::array()));
        out.line_ys = number_list<double>(answer.value("lineYs", json::array()));
        if (out.line_ys.size() != out.line_pages.size()) {
            throw ProcessFailure{"the typesetting engine answered unmatched line lists"};
        }
        if (request.svg) out.pages = read_pages(p.private_dir / "pages.svg", answer.value("sizes", json::array()));
        return out;
    };
    return with_process(process_, starts_, options_, attempt, true);
}

void Engine::taken_from_compile(std::uint64_t rss) {
    rss_ = rss;
    if (growing_) record_growth(growth_, growing_->first, growing_->second, rss_);
}

std::vector<std::string> Engine::probe_fonts(const std::vector<std::string>& families) {
    std::lock_guard<std::mutex> g(mutex_);
    return with_process(process_, starts_, options_, [&](Process& p) {
        json answer = round_trip(p, json{{"cmd", "probeFonts"}, {"families", families}}, nullptr, nullptr,
                                 Clock::now() + options_.deadline);
        std::vector<std::string> out;
        for (const auto& f : answer.value("families", json::array())) out.push_back(f.get<std::string>());
        return out;
    });
}

std::vector<std::uint8_t> Engine::pdf(std::uint64_t compile_id) {
    std::lock_guard<std::mutex> g(mutex_);
    // Another compile since, or a new process, and the engine no longer holds that document.
    if (!process_ || compile_id == 0 || compile_id != held_compile_ || starts_ != held_start_) {
        throw Error("no compiled document");
    }
    return with_process(process_, starts_, options_, [&](Process& p) {
        std::string raw;
        json answer = round_trip(p, json{{"cmd", "pdf"}}, nullptr, &raw, Clock::now() + options_.deadline);
        taken_from_compile(answer.value("rss", rss_));
        return std::vector<std::uint8_t>(raw.begin(), raw.end());
    });
}

EngineRender Engine::render(std::uint64_t compile_id) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!process_ || compile_id == 0 || compile_id != held_compile_ || starts_ != held_start_) {
        throw Error("no compiled document");
    }
    return with_process(process_, starts_, options_, [&](Process& p) {
        json answer = round_trip(p, json{{"cmd", "render"}}, nullptr, nullptr, Clock::now() + options_.deadline);
        taken_from_compile(answer.value("rss", rss_));
        EngineRender out;
        out.svg_ms = answer.value("svgMs", 0.0);
        out.pages = read_pages(p.private_dir / "pages.svg", answer.value("sizes", json::array()));
        return out;
    });
}

}  // namespace tlw::format
