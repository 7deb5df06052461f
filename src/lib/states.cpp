#include "lib/states.hpp"

#include <cstdlib>

namespace tlw {
namespace {

std::filesystem::path env_dir(const char* name, const std::filesystem::path& fallback) {
    const char* v = std::getenv(name);
    // A relative value is invalid for the XDG variables and falls back like an unset one.
    if (v && *v && v[0] == '/') {
        return v;
    }
    return fallback;
}

}  // namespace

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

}  // namespace tlw
