#pragma once
// Context windows: the passage around a span of text, reaching a number of characters to each side
// and cut at white space so that it holds whole words. Every search and analysis that shows a
// passage cuts it here, each with its own reach.
//
// The rule: the window starts at 0 when the span starts within `before` characters of the text's
// start; otherwise it starts just after the first white-space character (Unicode White_Space) among
// the `before` characters ahead of the span, or `before` characters ahead when there is none. It
// ends at the bound (the text's end unless given) when the span's end plus `after` reaches it;
// otherwise at the last white-space character among the `after` characters from the span's end
// (that character left out), or `after` characters on when there is none. The window is not
// trimmed further: it may begin with white space where two stand together.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tlw::scanner {

/// How many characters before a group's first mention or match its anchor holds (the references
/// and the text search both cut their anchors so).
inline constexpr std::size_t kAnchorReach = 25;

struct WindowReach {
    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t bound = SIZE_MAX;  // where the window may end at the latest; past the text means its end
};

/// A window [begin, end) of a text, in characters.
struct Window {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const Window&) const = default;
};

/// The window around the span [start, end) of `chars`. A span beyond the text is taken as ending at
/// the text's end.
Window cut_window(std::u32string_view chars, std::size_t start, std::size_t end, WindowReach reach);

}  // namespace tlw::scanner
