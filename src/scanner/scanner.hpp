#pragma once
// The entity scanner: the plain text of a chapter, which is the only text that the searches and
// analyses read; the search terms made from the story bible's entities; and the whole-word mentions
// of those terms in a text, found in one pass whatever the number of terms.
//
// Records: `SearchTerm` (a name or alias with its entity's id, name, type and colour), `Mention` (a
// kept mention: the index of its term and its place) and `Match` (a mention with its entity, its text
// and the passage around it, as `scan_text` answers).
//
// Invariants: every position counts characters (Unicode scalar values) of the text as given, from
// 0, ends exclusive; matching ignores letter case through the full lower case of text and terms
// (text_utils::lower_full_mapped), and positions found in the lowered copy are traced back to the
// given text. At each place the longest term wins, equal terms go to the first in the list, and
// mentions never overlap. A mention must stand as a whole word: no letter, digit or U+0027 may touch
// it, except a trailing "s" or "'s" (plural or possessive), which stays outside the mention. A
// mention that fails this is dropped and no shorter term is tried in its place. An empty term never
// matches.
//
// Never: touches the database or any shared state (the commands hold the project while they call
// in), writes anything, or fails on any text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/chapters.hpp"
#include "db/entities.hpp"
#include "db/text_cache.hpp"
#include "scanner/aho_corasick.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::scanner {

/// One term to look for, with the entity it stands for.
struct SearchTerm {
    std::string entity_name;
    std::string entity_type;
    std::string color;
    std::string term;  // the entity's name or one of its aliases
    std::int64_t entity_id = 0;
};

/// A kept mention: `term` indexes the term list scanned with; [start, end) in characters.
struct Mention {
    std::size_t term = 0;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const Mention&) const = default;
};

/// A mention as the scan commands answer it; fields in the order of its JSON keys.
struct Match {
    std::int64_t entity_id = 0;
    std::string entity_name;
    std::string entity_type;
    std::string color;
    std::string matched_text;  // the given text's characters start to end, in their own case
    std::size_t start = 0;
    std::size_t end = 0;
    std::string context;  // the passage around the mention (`kContextReach` each side)
};

json to_json(const Match& match);

/// How far the context of a match reaches to each side, in characters.
inline constexpr std::size_t kContextReach = 150;

/// The chapter's plain text: the document decoded and flattened with a blank line ("\n\n") between
/// its top-level blocks, nothing else done to it. Throws tlw::Error with the decoder's message.
std::string chapter_plain_text(const db::Chapter& chapter);
/// The same through the open project's cache of decoded texts, so an unchanged chapter is decoded
/// once per project.
std::shared_ptr<const db::DecodedText> chapter_plain_text(const db::Chapter& chapter, db::TextCache& cache);

/// The terms of the entities in their order: for each (the hidden ones skipped when `visible_only`),
/// its name as stored, then each alias trimmed of white space, blank aliases skipped. Duplicates stay.
std::vector<SearchTerm> build_terms_filtered(const std::vector<db::Entity>& entities, bool visible_only);

/// A term list made ready for scanning many texts: the terms lowered and in one automaton.
class TermMatcher {
public:
    explicit TermMatcher(std::vector<SearchTerm> terms);

    const std::vector<SearchTerm>& terms() const { return terms_; }

    /// The kept mentions in `chars`, in order of start.
    std::vector<Mention> mentions(std::u32string_view chars) const;
    /// The same with `lowered` = lower_full_mapped(`chars`) made by the caller, for a caller that
    /// scans one text with several matchers.
    std::vector<Mention> mentions(std::u32string_view chars, const text_utils::LoweredText& lowered) const;

private:
    std::vector<SearchTerm> terms_;
    LeftmostLongestMatcher automaton_;
};

/// True when [start, end) of `chars` stands as a whole word (see the header).
bool is_whole_word(std::u32string_view chars, std::size_t start, std::size_t end);

/// The matches of the kept mentions in `chars`, with their texts and contexts.
std::vector<Match> matches_in(const TermMatcher& matcher, std::u32string_view chars);

/// The matches of `terms` in UTF-8 `text`; empty for an empty text or no terms.
std::vector<Match> scan_plain(std::string_view text, const std::vector<SearchTerm>& terms);

/// The diagnostic report of a slice of a chapter's text: "total_chars=N snippet[a-b]=" and the
/// slice from `start` - 30 (not below 0) to `start` + `length` (not past N) as a quoted literal. When
/// `start` lies more than 30 past the end, the slice is the empty one at the end.
std::string stripped_text_report(std::u32string_view chars, std::uint64_t start, std::uint64_t length);

/// `chars` between double quotes with \", \\, \t, \r, \n and \0 escaped, and \u{hex} for other
/// control characters, unprintable characters and combining marks (Grapheme_Extend).
std::string quoted_literal(std::u32string_view chars);

}  // namespace tlw::scanner
