#pragma once
// context — what the shell is configured with, built once per process before any window exists:
// the manifest's values, the grant table, the file-system scope and the embedded assets.
#include <functional>
#include <memory>

#include "lib/states.hpp"
#include "shell/assets.hpp"
#include "shell/capability.hpp"

namespace tlw::shell {

struct AppContext {
    std::unique_ptr<AssetTable> assets;
    const Capability* capability = nullptr;
    std::unique_ptr<FsScope> fs_scope;
};

/// Builds the context; panics when a manifest value does not parse.
AppContext build_context(std::unique_ptr<AssetTable> assets, const AppHandle& handle);

/// Builds the context on a thread of its own with an 8 MiB stack and waits for it. A panic there
/// ends the process with status 101 after one line on standard error.
AppContext build_context_on_thread(std::unique_ptr<AssetTable> assets, const AppHandle& handle,
                                   const std::function<void()>& first = {});

}  // namespace tlw::shell
