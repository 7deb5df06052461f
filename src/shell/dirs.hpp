#pragma once
// dirs — the named base folders that the path and file-system operations resolve against.
#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/states.hpp"
#include "shell/capability.hpp"

namespace tlw::shell {

/// The folder a base-directory name ("AppData", "Home", "Temp", …) stands for; nothing for an
/// unknown name or a folder the system does not have.
std::optional<std::filesystem::path> base_directory(std::string_view name, const AppHandle& handle);

/// The folders of the file-system scope's variables.
ScopeDirs scope_dirs(const AppHandle& handle);

}  // namespace tlw::shell
