/*
 * Fills an OwnedStates in a fixed order: the log, the typesetting state, the data directory, the
 * palette store, then the two libraries. The log comes first so that later steps can write to it,
 * and the directory is made before the databases inside it are opened. An Error from a store is
 * caught and becomes a panic naming that store, so a normal return means the palette, seed and
 * user slots were all filled.
 */
#include "lib/startup.hpp"

#include <system_error>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "famous_books/library_db.hpp"
#include "log/log.hpp"
#include "palettes/palette_db.hpp"
#include "text_utils/utf8.hpp"

namespace tlw {
namespace {

constexpr const char* kTarget = "tlw::startup";

// The path as text, or a panic with `invalid_text` when it is not UTF-8.
std::string path_text(const std::filesystem::path& p, const char* invalid_text) {
    // On POSIX systems string() gives the path's raw bytes, which need not be UTF-8, so they are
    // checked before a store gets them.
    std::string s = p.string();
    if (!text_utils::is_valid_utf8(s)) {
        panic(invalid_text);
    }
    return s;
}

}  // namespace

std::filesystem::path log_file_path(const AppHandle& handle) { return handle.log_dir / "Tallowby.log"; }

void run_setup(OwnedStates& states, const SetupOptions& options) {
    const AppHandle& handle = states.handle;

    log::Settings settings;
    settings.file = log_file_path(handle);
    settings.to_stdout = options.log_to_stdout;
    // Without its file the log still reaches standard output: a folder that cannot be made is
    // reported by the store that needs it next, with that store's own message.
    auto installed = log::install(settings);
    if (!installed.file_error.empty()) {
        log::warn(kTarget, "[log] " + installed.file_error);
    }

    init_format_state(states.format, handle);

    if (handle.data_dir.empty()) {
        panic("Failed to get app data dir: no user data directory");
    }
    std::error_code ignored;
    // A directory that already exists is no error here, so later starts pass through unchanged.
    std::filesystem::create_directories(handle.data_dir, ignored);

    std::string palette_path = path_text(handle.data_dir / "palettes.db", "Invalid palette path");
    try {
        *states.palette.db.lock() = palettes::init_palette_db(palette_path);
    } catch (const Error& e) {
        panic(std::string("Failed to init palettes DB: ") + e.what());
    }

    if (handle.resource_dir.empty()) {
        panic("Failed to resolve famous_books seed: no resource directory");
    }
    std::string seed_path = path_text(handle.resource_dir / "famous_books_seed.db", "Invalid library path");
    // Both libraries are opened into locals and moved into the states only after both succeeded; a
    // failure with the user library leaves neither slot filled.
    db::Connection seed;
    try {
        seed = famous_books::open_seed_library(seed_path);
    } catch (const Error& e) {
        panic(std::string("Failed to open bundled seed library DB: ") + e.what());
    }
    std::string user_path = path_text(handle.data_dir / "famous_books_user.db", "Invalid user library path");
    db::Connection user;
    try {
        user = famous_books::init_library_db(user_path);
    } catch (const Error& e) {
        panic(std::string("Failed to init user library DB: ") + e.what());
    }
    *states.library.seed.lock() = std::move(seed);
    *states.library.user.lock() = std::move(user);
    log::info(kTarget, "[startup] application data in " + handle.data_dir.string());
}

void run_headless_setup(OwnedStates& states) { run_setup(states, SetupOptions{false}); }

}  // namespace tlw
