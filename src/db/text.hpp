#pragma once
// Trimming of stored text (setting values, titles): the Unicode White_Space characters at both ends
// go, and bytes that are not well-formed UTF-8 stay as they are.
#include <string_view>

namespace tlw::db {

/// `text` without White_Space characters at either end; bytes that are not valid UTF-8 are kept.
std::string_view trim_white_space(std::string_view text);

}  // namespace tlw::db
