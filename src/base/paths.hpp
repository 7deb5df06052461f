#pragma once
// Where text from the page or a file becomes a path. The system reads a path only up to its first
// NUL, so a text holding one names another file than every check made on the text saw
// ("notes.txt\0.tlw" passes a ".tlw" test and opens notes.txt): such text is never a path.
#include <string>
#include <string_view>

namespace tlw {

/// The refusal of a path text that holds a NUL.
inline constexpr std::string_view invalid_path_text = "invalid path: a path cannot hold a NUL character";

/// `text` itself, or Error(invalid_path_text) when it holds a NUL. Every command and plug-in that
/// takes a path passes it through here before it is checked or used.
const std::string& checked_path_text(const std::string& text);

}  // namespace tlw
