/*
 * Asks the configured endpoints in turn until one yields a decision, and installs a chosen package
 * over an existing file. download_and_install holds the whole package in memory, and install_file
 * runs only once verify_signature has returned without throwing. install_file writes a hidden
 * sibling file and renames it over the target, so a failure before the rename leaves the target as
 * it was. Failures are reported as Error.
 */
#include "updater/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.hpp"
#include "updater/minisign.hpp"

namespace tlw::updater {

std::optional<UpdateRecord> check_for_update(const UpdaterSettings& settings, const std::string& current_version) {
    if (settings.endpoints.empty()) {
        throw Error("no update endpoint is configured");
    }
    std::string last_error;
    for (const auto& endpoint : settings.endpoints) {
        try {
            auto body = https_get(endpoint, settings.fetch);
            json manifest = parse_json(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            // An empty result ends the loop just as a record does, so later endpoints are not
            // asked.
            return select_update(manifest, current_version, settings.platform);
        } catch (const Error& e) {
            last_error = e.what();
        }
    }
    throw Error(last_error);
}

void download_and_install(const UpdaterSettings& settings, const UpdateRecord& record,
                          const std::filesystem::path& target, const DownloadEvents& events) {
    // Parsed first, so an unusable key throws before anything is downloaded.
    PublicKey key = parse_public_key(settings.pubkey);
    if (record.signature.empty()) {
        throw Error("the update is not signed: no minisign signature in the release manifest");
    }
    FetchEvents fetch_events{events.started, events.progress};
    auto package = https_get(record.url, settings.fetch, fetch_events);
    if (events.finished) {
        events.finished();
    }
    verify_signature(key, package, record.signature);
    install_file(target, package);
}

void install_file(const std::filesystem::path& target, const std::vector<std::uint8_t>& data) {
    auto dir = target.parent_path();
    // Same directory as the target, since rename cannot cross file systems.
    std::string tmpl = (dir / ("." + target.filename().string() + ".update-XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        throw Error("update failed: the installation at " + dir.string() + " is not writable (" + std::strerror(errno) +
                    ")");
    }
    auto fail = [&](const std::string& what) {
        // Saved first because close and unlink may overwrite errno.
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw Error("update failed: " + what + " (" + std::strerror(saved) + ")");
    };
    const auto* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("could not write the new version");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkostemp creates the file with mode 0600, so the execute bits must be added before the
    // rename exposes it.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) {
        fail("could not finish the new version");
    }
    ::close(fd);
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        throw Error("update failed: could not replace " + target.string() + " (" + std::strerror(saved) + ")");
    }
}

}  // namespace tlw::updater
