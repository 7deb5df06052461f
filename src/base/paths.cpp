#include "base/paths.hpp"

#include "base/errors.hpp"

namespace tlw {

const std::string& checked_path_text(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        throw Error(std::string(invalid_path_text));
    }
    return text;
}

}  // namespace tlw
