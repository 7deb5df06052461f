#pragma once
// The shared states: the few long-lived objects that commands share. Each pairs its data with a
// lock; commands reach the data only through a guard. Contents that belong to a subsystem are
// declared by that subsystem and held here through shared pointers.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/locked.hpp"
#include "db/connection.hpp"
#include "db/project_hold.hpp"
#include "db/text_cache.hpp"
#include "format/fitting_memory.hpp"
#include "format/state.hpp"

namespace tlw {

namespace spellcheck {
struct SpellInner;
}
namespace wordnet {
struct WordNet;
}
namespace format {
struct FontCache;
class Engine;
}  // namespace format

/// The open project: its path, its connection, this process's hold on its file and the decoded text
/// of its chapters, each behind its own lock; all empty until a project is opened, and the texts
/// emptied whenever a project is opened or closed.
///
/// Lock order: `db`, then `texts`, then `hold`, then `path`. Whoever needs more than one takes them
/// in this order and never waits for an earlier one while holding a later one: commands take `db`
/// through lock_project and then `texts` for the decoded chapters, a backup copies `path` under
/// `db`, and a reader of the path alone (copy_project_path) lets go of it before taking `db`. The
/// three transitions below are the only code that changes the open project, and the only code
/// that takes `hold`.
struct AppState {
    Locked<std::optional<std::string>> path;
    Locked<std::optional<db::Connection>> db;
    Locked<db::TextCache> texts;
    Locked<db::ProjectHold> hold;
    /// Which opening of a project is the open one: a number no earlier opening had, 0 while none is
    /// open. Work begun for one opening (a typesetting) belongs to it alone, whatever file stands at
    /// its path later. Set only by the three transitions below, with the connection and under its
    /// lock, so a command holding the project reads the opening of the connection it holds.
    std::atomic<std::uint64_t> instance{0};

    /// Makes `conn` the open project, held by `file_hold`, at `file`. The old connection closes before
    /// its hold is let go. Each part is replaced as its lock is met, so a poisoned later lock fails
    /// with the earlier parts already replaced.
    void open(std::string file, db::Connection conn, db::ProjectHold file_hold);

    /// Closes the open project (harmless when none is open): the connection first, then the texts,
    /// the hold and the path, each as its lock is met.
    void close();

    /// Lets go of the open project's file when it was changed outside (`db::Connection::retire`), so
    /// that a new connection to the file now at its name is never paired with the old one's log.
    /// The project stays open, refusing every command, until it is closed or another is opened.
    void let_go_if_changed();

    /// Closes the open project when it is the file at `file`, taking every lock before anything
    /// changes; the path is first read alone, so a file that is not the open one needs no other lock.
    void close_if_open(const std::string& file);
};

/// The document the page preview shows and the opening of a project it was typeset for
/// (AppState::instance then). No document with the open project's opening is what an e-book
/// profile leaves; any other opening means nothing was typeset for the open project.
struct KeptDocument {
    std::shared_ptr<format::CompiledDocument> document;
    std::uint64_t project = 0;
};

/// The last compiled preview document, the font cache, the package cache, the typesetting
/// engine (its process starts on first use) and what widow fitting settled for the chapters it
/// fitted lately. Filled by init_format_state.
struct FormatState {
    Locked<KeptDocument> document;
    OnceSlot<format::FontCache> fonts;
    Locked<format::FittingMemory> fitting;
    format::PackageStoreSettings packages;
    std::shared_ptr<format::Engine> engine;
};

/// The spelling language ("en_US" or "en_GB") and the checker built on first use.
struct SpellState {
    Locked<std::string> language{std::string("en_US")};
    OnceSlot<spellcheck::SpellInner> checker;
};

/// The lexical database, loaded from the embedded data on first use.
struct SynonymState {
    OnceSlot<wordnet::WordNet> wordnet;
};

/// The connection to the word-palette store.
struct PaletteState {
    Locked<std::optional<db::Connection>> db;
};

/// The seed library (read-only) and the user library.
struct LibraryState {
    Locked<std::optional<db::Connection>> seed;
    Locked<std::optional<db::Connection>> user;
};

/// What the application handle offers commands: the platform directories.
struct AppHandle {
    std::filesystem::path data_dir;      // user data dir joined with the identifier
    std::filesystem::path log_dir;       // local data dir / identifier / "logs"
    std::filesystem::path cache_dir;     // user cache dir
    std::filesystem::path temp_dir;      // $TMPDIR or /tmp
    std::filesystem::path resource_dir;  // beside the executable: resources/
};

/// The registry of managed states the dispatcher draws from; a null member was never registered.
struct States {
    AppState* app = nullptr;
    FormatState* format = nullptr;
    SpellState* spell = nullptr;
    SynonymState* synonym = nullptr;
    PaletteState* palette = nullptr;
    LibraryState* library = nullptr;
    AppHandle* handle = nullptr;
};

/// Sets up the typesetting state: the package cache folder (nothing is made on disk yet) and the
/// engine found in the resource folder, not yet started.
void init_format_state(FormatState& state, const AppHandle& handle);

/// The identifier that names the application's directories.
inline constexpr const char* kAppIdentifier = "com.tallowby.app";

/// Platform directories from the XDG variables (with their standard fallbacks) and the executable's
/// own folder.
AppHandle platform_directories(const std::filesystem::path& executable_dir);

/// Owns one of each shared state, for the executable and for the headless runner.
struct OwnedStates {
    AppState app;
    FormatState format;
    SpellState spell;
    SynonymState synonym;
    PaletteState palette;
    LibraryState library;
    AppHandle handle;

    /// A registry pointing at every owned state.
    States registry() { return States{&app, &format, &spell, &synonym, &palette, &library, &handle}; }
};

}  // namespace tlw
