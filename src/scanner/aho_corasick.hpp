#pragma once
// A multi-pattern matcher (Aho–Corasick) with leftmost-longest semantics over runs of characters.
//
// Scanning from the start of a text, the match reported next is the one that starts earliest; of
// those starting there, the longest; of equally long ones (equal patterns), the pattern that comes
// first in the list. Scanning resumes at the end of the match, so matches never overlap. Empty
// patterns never match. Comparison is exact, character by character: callers fold letter case
// before building and before scanning. The automaton is built once and is read-only afterwards.
// Its transitions are a full table (one step per character) when states times distinct pattern
// characters stay within a bound, else per-state child lists with failure links.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tlw::scanner {

/// One match: the pattern's index in the list the matcher was built from, and [start, end) in the
/// scanned text.
struct PatternMatch {
    std::size_t pattern = 0;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const PatternMatch&) const = default;
};

class LeftmostLongestMatcher {
public:
    /// Table entries up to which the transitions are a full table (16 MiB).
    static constexpr std::size_t kDenseLimit = std::size_t{4} << 20;

    explicit LeftmostLongestMatcher(const std::vector<std::u32string>& patterns, std::size_t dense_limit = kDenseLimit);

    /// Every match in `text`, in order of start.
    std::vector<PatternMatch> find_all(std::u32string_view text) const;

    /// True when no pattern can ever match (no patterns, or only empty ones).
    bool empty() const { return states_.size() <= 1; }

private:
    static constexpr std::uint32_t kNoPattern = UINT32_MAX;

    struct State {
        std::uint32_t first_child = 0;  // into children_, sorted by symbol
        std::uint32_t child_count = 0;
        std::uint32_t fail = 0;
        std::uint32_t depth = 0;
        std::uint32_t pattern = kNoPattern;  // the first pattern that ends in this state
        std::uint32_t out = kNoPattern;      // the longest pattern that ends here, this state's or a suffix's
        std::uint32_t out_length = 0;        // its length
    };
    struct Child {
        std::uint32_t symbol;
        std::uint32_t state;
    };

    std::uint32_t symbol_of(char32_t c) const;
    std::uint32_t child(std::uint32_t state, std::uint32_t symbol) const;
    std::uint32_t step(std::uint32_t state, char32_t c) const;

    // Characters of the patterns as small numbers from 1; 0 for every other character.
    std::vector<std::uint32_t> low_symbols_;  // characters below kLowLimit
    std::unordered_map<char32_t, std::uint32_t> high_symbols_;
    std::vector<State> states_;             // 0 is the root
    std::vector<Child> children_;           // each state's children together
    std::vector<std::uint32_t> root_next_;  // the root's child by symbol (0 for none)
    std::size_t row_ = 0;                   // symbols + 1: the width of a row of `dense_`
    std::vector<std::uint32_t> dense_;      // every state's next state by symbol; empty when sparse
};

}  // namespace tlw::scanner
