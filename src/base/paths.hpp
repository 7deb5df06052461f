#pragma once
// Where text from the page or a file becomes a path. The system reads a path only up to its first
// NUL, so a text holding one names another file than every check made on the text saw
// ("notes.txt\0.tlw" passes a ".tlw" test and opens notes.txt): such text is never a path.
#include <optional>
#include <string>
#include <string_view>

namespace tlw {

/// The refusal of a path text that holds a NUL.
inline constexpr std::string_view invalid_path_text = "invalid path: a path cannot hold a NUL character";

/// `text` itself, or Error(invalid_path_text) when it holds a NUL. Every command and plug-in that
/// takes a path passes it through here before it is checked or used.
const std::string& checked_path_text(const std::string& text);

/// Why the thing at `path` (links followed) is no file to read or open as one: "Is a directory" for a
/// folder, "not a regular file" for a named pipe, a device or a socket, whose open or read can block
/// for ever or never end. None for a regular file or a missing path. Looks without opening, so it
/// never blocks; every reader of a path the page gives asks this first.
std::optional<std::string> non_regular_file(const std::string& path);

}  // namespace tlw
