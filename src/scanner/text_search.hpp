#pragma once
// Text search over chapters: a query read as plain text, whole words, an author's regular expression
// or fuzzy words (each may differ from the text by one inserted, missing or changed character), with
// word-type tags expanded first (wordlists). The matches of a chapter become snippets, nearby
// matches merged into one; the dialogue search looks only inside quotations and reports the first
// match of each.
//
// Records: `TextSearchResult` (one group of nearby matches of a chapter), `TextSearchResponse` (the
// match total and the snippets), `DialogueResult` (one quotation holding a match); fields in the
// order of their JSON keys.
//
// Invariants: positions count characters (Unicode scalar values) of the chapter's plain text, from
// 0, ends exclusive. The pattern is built once per search and serves every chapter; it carries the
// search's deadline (`kSearchTimeLimit`), past which the search fails as an invalid pattern does.
// A text search answers at most `kMaxResults` snippets, while its counts stay those of every match. A query holds
// tags exactly when expanding them changed it; tags or whole word put the pattern between word
// boundaries, where a word character is alphabetic, a mark, a decimal digit, connector punctuation
// or a zero-width (non-)joiner.
//
// Never: touches the database or shared state (the commands hold the project while they call in),
// or writes anything.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "scanner/regex.hpp"
#include "scanner/window.hpp"

namespace tlw::scanner {

/// Matches closer than this (characters from a group's end to the next match's start, inclusive)
/// join one snippet.
inline constexpr std::size_t kMergeGap = 150;
/// How far a snippet's context reaches to each side of its group.
inline constexpr std::size_t kSearchContextReach = 150;
/// How long one search may run: many times what the heaviest word-type search takes on a long
/// novel, and a bound on a pattern whose every match call scans far ahead ("a*b|a").
inline constexpr std::chrono::seconds kSearchTimeLimit{10};
/// The most snippets one text search answers (a pattern that matches everywhere would otherwise
/// answer one per character); later matches are still counted in the totals.
inline constexpr std::size_t kMaxResults = 10'000;
/// How far a dialogue result's context reaches before and after its quotation.
inline constexpr std::size_t kDialogueContextBefore = 80;
inline constexpr std::size_t kDialogueContextAfter = 40;

struct TextSearchResult {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::string matched_text;         // the group's first match
    std::string context;              // the text around the whole group, cut at white space
    std::string anchor;               // up to 25 characters before the first match, then the match
    std::uint64_t char_position = 0;  // start of the group's first match
    std::uint64_t match_count = 0;    // matches in the whole chapter
};

struct TextSearchResponse {
    std::uint64_t total_matches = 0;
    std::vector<TextSearchResult> results;
};

struct DialogueResult {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::string dialogue;             // the quotation with its marks
    std::string matched_text;         // the first match inside it
    std::string context;              // the text around the quotation, cut at white space
    std::uint64_t char_position = 0;  // the opening mark
};

json to_json(const TextSearchResult& r);
json to_json(const TextSearchResponse& r);
json to_json(const DialogueResult& r);

/// The compiled pattern of a query: tags expanded; then fuzzy words joined by runs of white space,
/// the query as a regular expression, or (without tags) the query matching literally; between word
/// boundaries when whole word is set or tags are present; ignoring case unless case sensitive;
/// with a deadline `kSearchTimeLimit` from now. Throws tlw::Error "Invalid search pattern: " and
/// the engine's message.
Regex build_search_regex(std::string_view query, bool case_sensitive, bool whole_word, bool use_regex, bool fuzzy);

/// The fuzzy pattern of one word: the word itself when shorter than three characters, else the
/// word or any one of its variants with one character changed, left out or added after it.
std::string fuzzy_pattern(std::string_view word);

/// Every match of `regex` in a chapter text; a limit met fails as an invalid pattern does.
std::vector<CharSpan> search_matches(Regex& regex, std::string_view text);

/// Appends the snippets of one chapter (none when nothing matches, none past `kMaxResults` in
/// `out`) and counts its matches, all of them.
void add_chapter_results(TextSearchResponse& out, std::int64_t chapter_id, const std::string& chapter_title,
                         std::string_view text, Regex& regex, bool merge_nearby);

/// Appends one result per quotation of the chapter text whose inner text holds a match.
void add_dialogue_results(std::vector<DialogueResult>& out, std::int64_t chapter_id, const std::string& chapter_title,
                          std::string_view text, Regex& regex);

}  // namespace tlw::scanner
