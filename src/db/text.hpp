#pragma once
// Small text helpers of the storage layer: trimming stored text (setting values, titles) of the
// Unicode White_Space characters at both ends, and checking file names for valid UTF-8.
#include <string_view>

namespace tlw::db {

/// `text` without White_Space characters at either end; bytes that are not valid UTF-8 are kept.
std::string_view trim_white_space(std::string_view text);

/// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace tlw::db
