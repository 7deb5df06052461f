/*
 * Maps folder names to paths from two sources: the application's handle, for its data, log,
 * temporary and resource folders, and GLib, for the user's folders. One function answers a single
 * name and the other fills the set used by the file-system scope. They differ on a missing user
 * folder, which is `nullopt` in the first and an empty path in the second.
 */
#include "shell/dirs.hpp"

#include <glib.h>

#include "lib/states.hpp"

namespace tlw::shell {
namespace {

// GLib returns null for a user folder that is not configured, and keeps ownership of the string,
// which is copied into the path here.
std::optional<std::filesystem::path> special(GUserDirectory d) {
    const char* p = g_get_user_special_dir(d);
    return p ? std::optional<std::filesystem::path>(p) : std::nullopt;
}

}  // namespace

// Names are compared exactly, case included, so "home" gives `nullopt`.
std::optional<std::filesystem::path> base_directory(std::string_view name, const AppHandle& h) {
    std::filesystem::path config = g_get_user_config_dir();
    std::filesystem::path data = g_get_user_data_dir();
    std::filesystem::path cache = g_get_user_cache_dir();
    if (name == "AppData" || name == "AppLocalData") return h.data_dir;
    if (name == "AppConfig") return config / kAppIdentifier;
    if (name == "AppCache") return cache / kAppIdentifier;
    if (name == "AppLog") return h.log_dir;
    if (name == "Home") return std::filesystem::path(g_get_home_dir());
    if (name == "Document") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (name == "Desktop") return special(G_USER_DIRECTORY_DESKTOP);
    if (name == "Download") return special(G_USER_DIRECTORY_DOWNLOAD);
    if (name == "Picture") return special(G_USER_DIRECTORY_PICTURES);
    if (name == "Audio") return special(G_USER_DIRECTORY_MUSIC);
    if (name == "Video") return special(G_USER_DIRECTORY_VIDEOS);
    if (name == "Temp") return h.temp_dir;
    // This is the folder that holds `resource_dir`, not `resource_dir` itself: "/opt/x/res" gives
    // "/opt/x".
    if (name == "Resource") return h.resource_dir.parent_path();
    if (name == "Cache") return cache;
    if (name == "Config") return config;
    if (name == "Data" || name == "LocalData") return data;
    return std::nullopt;
}

ScopeDirs scope_dirs(const AppHandle& h) {
    ScopeDirs d;
    d.app_data = h.data_dir;
    d.app_local_data = h.data_dir;
    d.app_config = std::filesystem::path(g_get_user_config_dir()) / kAppIdentifier;
    d.home = g_get_home_dir();
    // An empty path marks a folder the system lacks.
    d.document = special(G_USER_DIRECTORY_DOCUMENTS).value_or(std::filesystem::path());
    d.desktop = special(G_USER_DIRECTORY_DESKTOP).value_or(std::filesystem::path());
    d.download = special(G_USER_DIRECTORY_DOWNLOAD).value_or(std::filesystem::path());
    return d;
}

}  // namespace tlw::shell
