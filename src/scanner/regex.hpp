#pragma once
// The regular-expression engine of the text searches: PCRE2 over UTF-8 with Unicode classes ("\s",
// "\d", "\w" and "\b" know every script), "^" and "$" only at the ends of the text, "." any character
// but a line feed, and case folding (when asked) by the simple Unicode mapping, so "ß" never matches
// "SS". Matching is leftmost-first and the matches of a text are taken left to right without
// overlap; an empty match is reported unless it starts where the previous match ended, and after
// it the search resumes one character further on.
//
// The searches' own word boundary is written `kWordBoundary` in a pattern: a place where a word
// character stands on exactly one side, a word character being alphabetic, a mark, a decimal digit,
// connector punctuation or U+200C/U+200D. The engine's "\b" stays as it is for an author who writes
// it (it counts marks as non-word characters).
//
// Every match call is bounded (backtracking steps and depth), so that a pattern that would run for
// hours on a book fails instead with the engine's message. Calls that each stay within those
// bounds can still add up without end ("a*b|a" scans to the end of a long paragraph for every
// single-letter match), so a pattern may also carry a deadline, read before each call. Positions
// come back as characters (Unicode scalar values) of the text, from 0, ends exclusive.
//
// A Regex keeps its match buffers between calls: one object serves one thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tlw::scanner {

/// A match [start, end) in characters.
struct CharSpan {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const CharSpan&) const = default;
};

/// Backtracking steps one match call may take before it fails with the engine's message: far above
/// what the word-type tags and ordinary patterns need (every novel of the corpus checks runs under
/// it), far below what a runaway pattern would take.
inline constexpr std::uint32_t kMatchLimit = 50'000'000;
/// Nesting depth of backtracking one match call may reach (interpreted matching only).
inline constexpr std::uint32_t kDepthLimit = 1'000'000;

/// A word boundary over the searches' word class. It is a callout that the engine hands to our own
/// test; written as look-arounds, the same test would stop the engine from skipping ahead to the
/// places where a match can start and make a tag search several times slower.
inline constexpr std::string_view kWordBoundary = "(?C255)";

/// True for a character of the searches' word class.
bool is_search_word_char(char32_t c);

/// The clock a deadline is read on; tests hand in one of their own.
using SearchClock = std::function<std::chrono::steady_clock::time_point()>;

/// The text of the failure once a pattern's deadline has passed.
inline constexpr std::string_view kTooLongText = "the search takes too long; try a more specific pattern";

class Regex {
public:
    /// Compiles `pattern`; throws tlw::Error with the engine's message when it is malformed.
    static Regex compile(std::string_view pattern, bool caseless);

    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

    /// From now on every match call first reads `clock` and fails with `kTooLongText` once it
    /// shows `deadline` or later.
    void set_deadline(std::chrono::steady_clock::time_point deadline,
                      SearchClock clock = std::chrono::steady_clock::now);

    /// Every match of the pattern in UTF-8 `text`, in order (see the header for empty matches).
    /// Throws tlw::Error with the engine's message when a limit is met, with `kTooLongText` past
    /// the deadline, or when `text` is not UTF-8.
    std::vector<CharSpan> find_all(std::string_view text);
    /// `found` called with each match of `find_all` in turn, none of them kept; throws as it does.
    void for_each_match(std::string_view text, const std::function<void(const CharSpan&)>& found);
    /// The first (leftmost) match in `text`, if any; throws as `find_all`.
    std::optional<CharSpan> find_first(std::string_view text);

private:
    struct Engine;
    explicit Regex(std::unique_ptr<Engine> engine);
    std::unique_ptr<Engine> engine_;
};

/// `text` written so that, as a pattern, every character matches only itself.
std::string escape_regex(std::string_view text);

}  // namespace tlw::scanner
