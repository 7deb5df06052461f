// The file-system plug-in: every path a page gives is joined to its base folder, made absolute and
// checked against the scope before anything is touched.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/paths.hpp"
#include "base/replace_file.hpp"
#include "db/project_files.hpp"
#include "shell/dirs.hpp"
#include "shell/plugins/args.hpp"

namespace tlw::shell {
namespace {

using namespace plugin_args;
using Call = std::shared_ptr<PluginCall>;
namespace fs = std::filesystem;

// Serves file operations on the calling thread, mostly as plain functions that return JSON, which
// this wrapper turns into the call's answer; a thrown Error leaves the call unresolved here.
// Operations given a path take it through scoped first and use the path that comes back. Opened
// files and line readers are stored in the shell's resource map, and the page gets back a number
// that later calls pass as rid. Whole-file writes, and opens that could alter a file, also refuse
// project files.
PluginOp sync(std::function<json(PluginCall&)> fn) {
    return [fn](const Call& c) { c->resolve(Reply(fn(*c))); };
}

// Without a baseDir option the scope check gets no base. A name that has no directory fails here
// instead of falling through to that case, where the path would be taken as if no base had been
// asked for.
fs::path scoped(PluginCall& c, const char* key = "path") {
    std::optional<fs::path> base;
    if (auto name = opt_text_in(options(c), "baseDir")) {
        base = base_directory(*name, c.shell->owned->handle);
        if (!base) {
            throw Error("unknown base directory " + *name);
        }
    }
    return c.shell->fs_scope->check(text(c, key), base);
}

// The error number is a parameter because a close between the failure and this call can overwrite
// errno; callers that close first save it beforehand.
[[noreturn]] void fail(const std::string& what, const fs::path& p, int err) {
    throw Error("failed to " + what + " " + p.string() + ": " + std::strerror(err));
}

std::string read_all(const fs::path& p) {
    // A named pipe or a device would hold the main thread, and with it every window, for ever.
    if (auto reason = non_regular_file(p.string())) {
        throw Error("failed to open file at path: " + p.string() + ": " + *reason);
    }
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("open file at path:", p, errno);
    }
    std::string out;
    char buf[65536];
    ssize_t n;
    // Goes on after data or an interrupted read, and stops at 0, the end of the file, or at
    // another error. An interrupted read gives -1, which must not reach append, where it would
    // become a huge length.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    int err = errno;
    ::close(fd);
    if (n < 0) {
        fail("read file at path:", p, err);
    }
    return out;
}

// A write may take fewer bytes than asked: if 4 of 10 are taken, the pointer moves by 4 and 6
// remain. On failure the descriptor is closed here before throwing; on success closing it is left
// to the caller.
void write_all_fd(int fd, const std::uint8_t* data, std::size_t size, const fs::path& p) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            fail("write file at path:", p, err);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// A whole-file write lands in a temporary file beside the target and replaces it by renaming, so a
// crash never leaves half a file; appending writes in place. No write lands on a project file: an
// export saved under a project's name would destroy it.
void write_file(const fs::path& p, const std::uint8_t* data, std::size_t size, const json& opts) {
    db::check_not_project_file(p.string());
    bool append = flag(opts, "append");
    bool create = flag(opts, "create", true);
    // Tested up front because the replacing write below has no create flag to pass on; appending
    // leaves O_CREAT out as well.
    if (!create && !fs::exists(p)) {
        fail("open file at path:", p, ENOENT);
    }
    if (append) {
        int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
        if (fd < 0) {
            fail("open file at path:", p, errno);
        }
        write_all_fd(fd, data, size, p);
        ::close(fd);
        return;
    }
    replace_file(p.string(), std::span<const std::uint8_t>(data, size));
}

struct OpenFile : ShellResource {
    // Stays -1 until an open succeeds, so dropping the object after a failed open closes nothing.
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Holds the whole text in memory with the reading position, so changes to the file after it was
// opened do not show up in later lines.
struct LineReader : ShellResource {
    std::istringstream lines;
};

// Takes a JSON binary value as it is, or an array of unsigned integers up to 255: [0, 255] passes,
// while 256, -1 or 1.5 rejects the whole argument. The code relies on invalid not returning, since
// the next step dereferences the value.
std::vector<std::uint8_t> bytes_arg(PluginCall& c, const char* key) {
    const json* v = find(c.args, key);
    if (!v) {
        invalid(c, key, "command " + c.operation + " missing required key " + key);
    }
    if (v->is_binary()) {
        return v->get_binary();
    }
    json plain = plain_json(*v);
    if (!plain.is_array()) {
        invalid(c, key, "expected a sequence of bytes (0 to 255)");
    }
    std::vector<std::uint8_t> out;
    for (const auto& b : plain) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
            invalid(c, key, "expected a sequence of bytes (0 to 255)");
        }
        out.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return out;
}

// The open handle `rid` names, when it is of kind T; else the call fails as the handle's owner
// would say.
template <class T>
T& resource(PluginCall& c, std::int64_t rid) {
    auto it = c.shell->resources.find(rid);
    // An id of another kind gives null from the cast, so passing a line reader's id to a file
    // write fails with the same message as an unknown id.
    T* found = it == c.shell->resources.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    if (!found) {
        throw Error("resource id " + std::to_string(rid) + " is invalid");
    }
    return *found;
}

std::int64_t keep_resource(PluginCall& c, std::shared_ptr<ShellResource> r) {
    std::int64_t rid = c.shell->next_resource++;
    c.shell->resources[rid] = std::move(r);
    return rid;
}

json make_directory(PluginCall& c) {
    fs::path p = scoped(c);
    std::error_code ec;
    if (flag(options(c), "recursive")) {
        fs::create_directories(p, ec);
    } else if (!fs::create_directory(p, ec) && !ec) {
        ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) {
        throw Error("failed to create directory at path: " + p.string() + ": " + ec.message());
    }
    return json(nullptr);
}

json read_directory(PluginCall& c) {
    fs::path p = scoped(c);
    std::error_code ec;
    json out = json::array();
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        out.push_back(json{{"name", it->path().filename().string()},
                           {"isDirectory", it->is_directory(ignored)},
                           {"isFile", it->is_regular_file(ignored)},
                           {"isSymlink", it->is_symlink(ignored)}});
    }
    // An error part way through ends the loop too, and the entries gathered so far are then
    // dropped in favour of the error.
    if (ec) {
        throw Error("failed to read directory at path: " + p.string() + ": " + ec.message());
    }
    return out;
}

json remove_path(PluginCall& c) {
    fs::path p = scoped(c);
    std::error_code ec;
    if (flag(options(c), "recursive")) {
        fs::remove_all(p, ec);
    } else if (!fs::remove(p, ec) && !ec) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (ec) {
        throw Error("failed to remove path: " + p.string() + ": " + ec.message());
    }
    return json(nullptr);
}

// Existence, folders and removal.
void register_paths(Shell& s) {
    s.add_plugin("fs", "exists", sync([](PluginCall& c) {
                     std::error_code ec;
                     // Looks at the link itself, so a symbolic link whose target is gone still
                     // exists.
                     return json(fs::exists(fs::symlink_status(scoped(c), ec)));
                 }));
    s.add_plugin("fs", "mkdir", sync(make_directory));
    s.add_plugin("fs", "read_dir", sync(read_directory));
    s.add_plugin("fs", "remove", sync(remove_path));
}

// The text "a\r\n\r\nb" gives "a", an empty string, "b" and then null. Null marks the end and also
// frees the reader, so a further call with the same id fails as invalid.
json next_line(PluginCall& c) {
    std::int64_t rid = integer(c, "rid");
    auto& reader = resource<LineReader>(c, rid);
    std::string line;
    if (!std::getline(reader.lines, line)) {
        c.shell->resources.erase(rid);
        return json{{"line", nullptr}};
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return json{{"line", line}};
}

// Whole files as bytes or text, and text line by line.
void register_reads(Shell& s) {
    s.add_plugin("fs", "read_file", [](const std::shared_ptr<PluginCall>& c) {
        std::string data = read_all(scoped(*c));
        c->resolve(Reply::raw_bytes(std::vector<std::uint8_t>(data.begin(), data.end())));
    });
    s.add_plugin("fs", "read_text_file", sync([](PluginCall& c) { return json(read_all(scoped(c))); }));
    s.add_plugin("fs", "read_text_file_lines", sync([](PluginCall& c) {
                     auto reader = std::make_shared<LineReader>();
                     reader->lines.str(read_all(scoped(c)));
                     return json(keep_resource(c, reader));
                 }));
    s.add_plugin("fs", "read_text_file_lines_next", sync(next_line));
}

// Whole files from text or bytes.
void register_writes(Shell& s) {
    s.add_plugin("fs", "write_text_file", sync([](PluginCall& c) {
                     fs::path p = scoped(c);
                     std::string data = text(c, "data");
                     write_file(p, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), options(c));
                     return json(nullptr);
                 }));
    s.add_plugin("fs", "write_file", sync([](PluginCall& c) {
                     fs::path p = scoped(c);
                     auto data = bytes_arg(c, "data");
                     write_file(p, data.data(), data.size(), options(c));
                     return json(nullptr);
                 }));
}

json open_file(PluginCall& c) {
    fs::path p = scoped(c);
    const json& o = options(c);
    bool read = flag(o, "read", true), write = flag(o, "write"), append = flag(o, "append");
    if (write || append || flag(o, "truncate") || flag(o, "create") || flag(o, "createNew")) {
        db::check_not_project_file(p.string());
    } else if (auto reason = non_regular_file(p.string())) {
        throw Error("failed to open file at path: " + p.string() + ": " + *reason);
    }
    // Append alone is enough to open for writing, and read defaults to true: write alone gives
    // O_RDWR, append with read false gives O_WRONLY with O_APPEND. With createNew, O_EXCL makes
    // the open fail if the path exists.
    int flags = O_CLOEXEC | ((write || append) ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    flags |= append ? O_APPEND : 0;
    flags |= flag(o, "truncate") ? O_TRUNC : 0;
    flags |= flag(o, "create") ? O_CREAT : 0;
    flags |= flag(o, "createNew") ? (O_CREAT | O_EXCL) : 0;
    auto file = std::make_shared<OpenFile>();
    file->fd = ::open(p.c_str(), flags, 0644);
    if (file->fd < 0) {
        fail("open file at path:", p, errno);
    }
    return json(keep_resource(c, file));
}

json write_to_file(PluginCall& c) {
    std::int64_t rid = integer(c, "rid");
    // Checked before the data is decoded, so an unknown id is reported ahead of a malformed
    // payload.
    if (!c.shell->resources.count(rid)) {
        throw Error("resource id " + std::to_string(rid) + " is invalid");
    }
    auto data = bytes_arg(c, "data");
    auto& file = resource<OpenFile>(c, rid);
    ssize_t n;
    // Makes one write, repeated just when interrupted, and answers with the count taken. That can
    // be short: 60 of 100 bytes returns 60, and the rest is left to the page.
    do {
        n = ::write(file.fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        throw Error(std::string("failed to write: ") + std::strerror(errno));
    }
    return json(static_cast<std::int64_t>(n));
}

// Open files held by id.
void register_handles(Shell& s) {
    s.add_plugin("fs", "open", sync(open_file));
    s.add_plugin("fs", "write", sync(write_to_file));
}

}  // namespace

void register_fs_ops(Shell& s) {
    register_paths(s);
    register_reads(s);
    register_writes(s);
    register_handles(s);
}

}  // namespace tlw::shell
