/*
 * Joins path names only: the disk is never touched, so the returned folder may not exist yet.
 */
#include "format/state.hpp"

namespace tlw::format {

std::filesystem::path package_cache_dir(const std::filesystem::path& user_cache_dir,
                                        const std::filesystem::path& temp_dir) {
    if (user_cache_dir.empty()) {
        return temp_dir / "tlw-typst-packages";
    }
    return user_cache_dir / "tlw" / "typst-packages";
}

}  // namespace tlw::format
