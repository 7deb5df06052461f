#pragma once
// An entity's state at a point of story time: its markers ranked by the story-time place of the
// section that holds each one, kept up to the target, and their facts folded in that order, later
// values replacing earlier ones.
//
// Records: `SectionKey` (chapter id, section index), `ResolvedFact`, `ResolvedEntityState`.
// Invariants: the caller builds both maps from the chapter readers (ydoc) and the saved order; this
// file reads only the markers and chapter positions. A marker whose node was not found ranks at the
// start of its recorded chapter; a found marker in a section without an order value ranks at 0. The
// sort is stable, so markers of one section are decided by creation (time, then id), never by the
// places of their nodes in the text. Only facts with a non-empty key take part. Nothing is written.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// A section of a chapter: (chapter id, section index).
using SectionKey = std::pair<std::int64_t, std::int64_t>;
/// Section → order value (lower is earlier in story time).
using OrderMap = std::map<SectionKey, std::int64_t>;
/// State id of a `stateMarker` node → the section it stands in.
using MarkerPositions = std::unordered_map<std::int64_t, SectionKey>;

struct ResolvedFact {
    std::string key;
    std::string value;
};
json to_json(const ResolvedFact& r);

struct ResolvedEntityState {
    std::vector<ResolvedFact> facts;  // by key (byte order)
};

json to_json(const ResolvedEntityState& state);

/// The default order value of a section: its chapter's sort order times 1000 plus its index
/// (wrapping, never undefined, on absurd sort orders).
std::int64_t default_order_value(std::int64_t sort_order, std::int64_t section_index);

/// The sort order of the chapter row with that id (any book, binned or version); none when it cannot
/// be read for any reason.
std::optional<std::int64_t> chapter_sort_order(Connection& conn, std::int64_t chapter_id);

/// The facts of the entity that hold at `target_order` (see the file comment).
ResolvedEntityState resolve_entity_state(Connection& conn, std::int64_t entity_id, const MarkerPositions& positions,
                                         const OrderMap& order, std::int64_t target_order);

}  // namespace tlw::db
