/*
 * Replaces a file through a temporary sibling. open_sibling hands replace_file both a descriptor
 * and a name, and a failure after that must release both before fail throws. The order write,
 * fsync, close, rename is what protects the target: renaming before the sync could leave its name
 * on incomplete data after a crash.
 */
#include "base/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/errors.hpp"

namespace tlw {
namespace {

[[noreturn]] void fail(const std::string& path, int err) {
    throw Error("failed to write file at path: " + path + ": " + std::strerror(err));
}

// Opens a fresh sibling of `path` that did not exist before (O_EXCL), retrying on a name clash.
int open_sibling(const std::string& path, std::string& tmp) {
    std::filesystem::path target(path);
    std::random_device seed;
    std::mt19937_64 rng(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
        // Staying in the target's folder keeps the rename within one file system; "a/b.tlw" gives
        // "a/.b.tlw.tlw-tmp-" and 16 hex digits.
        tmp = (target.parent_path() / ("." + target.filename().string() + ".tlw-tmp-" + suffix)).string();
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path.empty()) {
        fail(path, ENOENT);
    }
    std::string tmp;
    int fd = open_sibling(path, tmp);
    if (fd < 0) {
        fail(path, errno);
    }
    // Takes the error by value, since close and unlink may overwrite errno.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        fail(path, err);
    };
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it counts as EIO instead of looping.
            abandon(n < 0 ? errno : EIO);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        abandon(errno);
    }
    // Not through abandon, which would close the descriptor twice.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail(path, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail(path, err);
    }
}

}  // namespace tlw
