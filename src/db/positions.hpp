#pragma once
// The one reorder of the story bible's ordered lists: each listed id gets its 0-based position in
// the list as `sort_order`, one update each, stopping at the first failure (the updates before it
// stay). Ids are not checked; an id given twice keeps its last position.
#include <cstdint>
#include <vector>

#include "db/connection.hpp"

namespace tlw::db {

/// The ordered tables; the table name comes from this fixed set, never from input.
enum class OrderedTable { Entities, EntityNotes, EntityFreeNotes, EntityPhotos, KanbanColumns, KanbanCards };

void write_positions(Connection& conn, OrderedTable table, const std::vector<std::int64_t>& ids);

}  // namespace tlw::db
