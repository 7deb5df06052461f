#pragma once
// updater/fetch — HTTPS GET for the release manifest and the package. Plain http:// is refused:
// the manifest decides what gets installed. Runs synchronously on the calling thread (never the
// main loop's thread), with its own session and main context.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tlw::updater {

struct FetchOptions {
    std::string ca_file;      // extra trusted authorities (test builds); empty: the system's
    unsigned timeout_s = 30;  // per read/connect
};

struct FetchEvents {
    std::function<void(std::optional<std::uint64_t>)> started;  // content length when sent
    std::function<void(std::size_t)> progress;                  // each chunk's length
};

/// The body of `url`. Throws Error: "insecure update address refused: URL", the HTTP status
/// ("update server answered 404 Not Found"), or the transport's text ("... connection ...").
std::vector<std::uint8_t> https_get(const std::string& url, const FetchOptions& options,
                                    const FetchEvents& events = {});

}  // namespace tlw::updater
