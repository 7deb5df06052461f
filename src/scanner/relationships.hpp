#pragma once
// Relationship search: where two entities are mentioned close together ("near"), or where the
// first is mentioned with no mention of the second close by ("without"), each hit with its passage
// cut at white space.
//
// Records: `RelationshipResult`, one hit: the passage in three pieces (up to the split in the gap,
// the rest of the gap, from the later mention on), the matched texts, the distance and the place.
//
// Invariants: positions and distances count characters of the chapter's plain text. "near" pairs
// every A mention with every B mention whose gap (later start minus earlier end) is at most the
// distance; overlapping mentions never pair. For a "near" hit the three pieces joined are one
// unbroken stretch of the text. A "without" hit is an A mention with every B mention farther than
// the distance (an overlap is distance 0). Any other search type finds nothing.
//
// Never: touches the database or fails on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "scanner/scanner.hpp"

namespace tlw::scanner {

struct RelationshipResult {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::string lead_in;
    std::string middle;
    std::string lead_out;
    std::string entity_a_match;
    std::string entity_b_match;
    std::size_t distance = 0;
    std::size_t char_position = 0;
};

/// The hit as JSON; its texts are moved, not copied (a "near" answer may hold megabytes).
json to_json(RelationshipResult&& result);

/// Window widths of the passages: around a "near" pair's mentions, and around a "without" mention.
inline constexpr std::size_t kNearWindow = 100;
inline constexpr std::size_t kWithoutWindow = 150;

/// Appends the hits of one chapter, in order of A mention then B mention. `a` and `b` are the
/// mentions of each entity in `chars`, in order of start.
void relationship_hits(std::int64_t chapter_id, const std::string& chapter_title, std::u32string_view chars,
                       const std::vector<Mention>& a, const std::vector<Mention>& b, std::string_view search_type,
                       std::uint64_t max_distance, std::vector<RelationshipResult>& out);

/// Sorts hits by distance, keeping the order found among equals.
void sort_by_distance(std::vector<RelationshipResult>& hits);

}  // namespace tlw::scanner
