#pragma once
// updater — finds a newer release at the update endpoint and installs it: fetch the manifest,
// compare versions, download the package, verify its minisign signature against the configured
// public key, and only then replace the installed executable atomically (a temporary file beside
// it, then a rename). Nothing is written to the installation before the signature holds.
// Synchronous: callers run it on a worker thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "updater/fetch.hpp"
#include "updater/manifest.hpp"

namespace tlw::updater {

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // https://…/latest.json
    std::string pubkey;                  // base64 of the minisign public-key file
    std::string platform = "linux-x86_64";
    FetchOptions fetch;
};

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t>)> started;
    std::function<void(std::size_t)> progress;
    std::function<void()> finished;  // downloaded; installation begins
};

/// The newer release offered by the first endpoint that answers, or none. Throws Error when no
/// endpoint gives a readable manifest (the last failure's text).
std::optional<UpdateRecord> check_for_update(const UpdaterSettings& settings, const std::string& current_version);

/// Downloads the record's package, verifies it and installs it over `target`. Throws Error.
void download_and_install(const UpdaterSettings& settings, const UpdateRecord& record,
                          const std::filesystem::path& target, const DownloadEvents& events);

/// Replaces `target` with `data` atomically, keeping it executable. Throws Error ("update failed: ...").
void install_file(const std::filesystem::path& target, const std::vector<std::uint8_t>& data);

}  // namespace tlw::updater
