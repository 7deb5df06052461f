#pragma once
// Entity candidates: capitalised words and phrases of the manuscript that are not yet a name, an
// alias, an ignored word or a common capitalised word, proposed as new story-bible entities.
//
// Records: `EntityCandidate` (the candidate's text, its count and its first twenty places) and
// `CandidateLocation` (a chapter, the passage and the start of the capitalised run).
//
// Invariants: positions count characters of a chapter's plain text. A candidate's text is
// normalised (typographic apostrophes made ASCII, a final "'s" dropped) and keeps its letter case,
// so "Anna" and "ANNA" are two candidates. The known set holds lowercase texts only. A capitalised
// run that overlaps an entity's mention gives no candidate.
//
// Never: touches the database (the command reads the entities, ignored words and chapters and
// passes them in) or fails on any text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/json_io.hpp"
#include "db/entities.hpp"
#include "scanner/scanner.hpp"

namespace tlw::scanner {

/// Capitalised words that are no names: pronouns and their contractions, function words, days,
/// months, titles, numbers and the like, with the ASCII apostrophe. "May" stands twice (a verb and
/// a month).
extern const std::array<std::string_view, 219> COMMON_CAPITALIZED_WORDS;

/// Lowercase texts that are no new names.
using KnownSet = std::unordered_set<std::string>;

/// U+2019 and U+2018 made "'", then a final "'s" or "'S" dropped; nothing else changes.
std::string normalize_candidate(std::string_view text);

/// Entity names and aliases (as stored), the ignored words and the common capitalised words,
/// lowercased, each also in its normalised form; the common words also with U+2019 for "'".
KnownSet build_known_set(const std::vector<db::Entity>& entities, const std::vector<std::string>& ignored_words);

/// True when `word` is at least two bytes long, starts with a capital (Unicode Uppercase) and
/// neither its lowercase nor that normalised is known.
bool is_unknown_candidate(std::string_view word, const KnownSet& known);

struct CandidateLocation {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::string context;            // about twenty words each side of the run (`candidate_context`)
    std::size_t char_position = 0;  // the first character of the capitalised run
};
json to_json(const CandidateLocation& r);

struct EntityCandidate {
    std::string text;
    std::uint64_t count = 0;
    std::vector<CandidateLocation> locations;  // the first `kCandidateLocations`, in scan order
};

json to_json(const EntityCandidate& candidate);

inline constexpr std::size_t kCandidateLocations = 20;
/// How many white-space characters on each side bound a candidate's passage.
inline constexpr std::size_t kCandidateContextSpaces = 20;

/// The passage around the run [start, end): back to just after the twentieth white-space character
/// before `start` (0 when the text's start comes first, or when that character is the text's
/// first), forward to just after the twentieth from `end` on (the text's end when it comes first).
/// Each white-space character counts, so "\n\n" counts twice.
std::string candidate_context(std::u32string_view chars, std::size_t start, std::size_t end);

/// Counts candidates chapter by chapter, in scan order.
class CandidateTally {
public:
    explicit CandidateTally(const KnownSet& known) : known_(known) {}

    /// Adds the candidates of one chapter's plain text; `mentions` are the entity mentions found in
    /// it, in order of start.
    void add_chapter(std::int64_t chapter_id, const std::string& chapter_title, std::u32string_view chars,
                     const std::vector<Mention>& mentions);

    /// The candidates counted at least `min_count` times, most counted first; equal counts in the
    /// order first met.
    std::vector<EntityCandidate> result(std::uint64_t min_count) const;

private:
    void count(const std::string& text, std::int64_t chapter_id, const std::string& chapter_title,
               std::u32string_view chars, std::size_t start, std::size_t end);

    const KnownSet& known_;
    std::vector<EntityCandidate> candidates_;             // in the order first met
    std::unordered_map<std::string, std::size_t> index_;  // text -> place in candidates_
};

}  // namespace tlw::scanner
