/*
 * Screens path texts before use: checked_path_text refuses by throwing, while non_regular_file
 * returns a reason and leaves the refusal to its caller.
 */
#include "base/paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/errors.hpp"

namespace tlw {

const std::string& checked_path_text(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        throw Error(std::string(invalid_path_text));
    }
    return text;
}

std::optional<std::string> non_regular_file(const std::string& path) {
    struct stat st {};
    // Any stat failure gives none, not just a missing path.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        return std::string(std::strerror(EISDIR));
    }
    return std::string("not a regular file");
}

}  // namespace tlw
