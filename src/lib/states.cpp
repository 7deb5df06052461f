/*
 * Moves the open project from one state to the next and works out the directories and typesetting
 * settings that startup needs. The transitions take the locks of AppState in its fixed order and
 * hold each guard until they return, so a command waiting for `db` sees the finished change.
 */
#include "lib/states.hpp"

#include <cstdlib>

#include "db/project_files.hpp"
#include "format/engine.hpp"
#include "format/fonts.hpp"

namespace tlw {
namespace {

std::filesystem::path env_dir(const char* name, const std::filesystem::path& fallback) {
    // With XDG_CACHE_HOME set to "cache" the result is the fallback; with "/var/c" it is "/var/c".
    const char* v = std::getenv(name);
    // A relative value is invalid for the XDG variables and falls back like an unset one.
    if (v && *v && v[0] == '/') {
        return v;
    }
    return fallback;
}

// A number for each opening of a project, never 0 and never given twice in a process.
std::uint64_t next_instance() {
    // Pre-increment returns the new value, so the first opening gets 1 and 0 stays free to mean
    // that none is open.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

void AppState::open(std::string file, db::Connection conn, db::ProjectHold file_hold) {
    auto held = db.lock();
    *held = std::move(conn);
    // From here on render_page_svg refuses a document kept for the earlier opening, because its
    // number no longer matches.
    instance = next_instance();
    auto cache = texts.lock();
    cache->clear();
    auto own_hold = hold.lock();
    *own_hold = std::move(file_hold);
    auto current = path.lock();
    *current = std::move(file);
}

void AppState::close() {
    auto held = db.lock();
    held->reset();
    instance = 0;
    auto cache = texts.lock();
    cache->clear();
    auto own_hold = hold.lock();
    own_hold->release();
    auto current = path.lock();
    current->reset();
}

void AppState::let_go_if_changed() {
    auto held = db.lock();
    // With no project open the first test fails and nothing is dereferenced. The opening number,
    // texts, hold and path stay as they are.
    if (*held && (*held)->file_changed_outside()) {
        (*held)->retire();
    }
}

void AppState::close_if_open(const std::string& file) {
    // The path is copied and its guard ends with this initializer. Keeping it while waiting for
    // `db` would reverse the lock order and could deadlock with open().
    if (std::optional<std::string> open = *path.lock(); !open || !db::same_project_file(*open, file)) {
        return;
    }
    auto held = db.lock();
    auto cache = texts.lock();
    auto own_hold = hold.lock();
    auto current = path.lock();
    // Another window may have switched projects between the two reads of the path.
    if (*current && db::same_project_file(**current, file)) {
        held->reset();
        instance = 0;
        cache->clear();
        own_hold->release();
        current->reset();
    }
}

AppHandle platform_directories(const std::filesystem::path& executable_dir) {
    const char* home_env = std::getenv("HOME");
    std::filesystem::path home = home_env && *home_env ? home_env : "/";
    AppHandle h;
    auto data_home = env_dir("XDG_DATA_HOME", home / ".local/share");
    h.data_dir = data_home / kAppIdentifier;
    h.log_dir = data_home / kAppIdentifier / "logs";
    h.cache_dir = env_dir("XDG_CACHE_HOME", home / ".cache");
    h.temp_dir = env_dir("TMPDIR", "/tmp");
    h.resource_dir = executable_dir / "resources";
    return h;
}

void init_format_state(FormatState& state, const AppHandle& handle) {
    // Must come before the engine options, which copy this folder.
    state.packages.cache_dir = format::package_cache_dir(handle.cache_dir, handle.temp_dir);
    format::EngineOptions options;
    options.script = handle.resource_dir / "engine" / "engine.js";
    options.package_cache = state.packages.cache_dir;
    options.temp_dir = handle.temp_dir;
    state.engine = std::make_shared<format::Engine>(std::move(options));
}

}  // namespace tlw
