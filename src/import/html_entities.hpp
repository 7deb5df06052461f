#pragma once
// The named character references of XHTML content documents, which e-books of the older kind use
// freely ("&nbsp;", "&mdash;") although XML itself knows only five names.
#include <optional>
#include <string_view>

namespace tlw::import {

/// The character of an XHTML named entity ("nbsp", "mdash" ...), case-sensitive; nothing for
/// any other name.
std::optional<char32_t> html_entity(std::string_view name);

}  // namespace tlw::import
