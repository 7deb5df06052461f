#pragma once
// The author's story-time order of a book's time sections (`time_section_order`): one row per
// (chapter id, section index) with its place in story time, lower first.
//
// Records: `TimeSectionOrder`, one saved row; `TimeSectionOrderEntry`, one row to save.
// Invariants: a row belongs to a book only through the current `book_id` of its chapter; rows of a
// chapter that no longer exists are never read again. Rows are keyed by the section numbering of the
// chapter readers (ydoc), never by content. A save replaces the active book's rows whole, in one
// transaction: a failing save (a duplicate entry) keeps the previous order. Entries are stored as
// sent: nothing checks that their chapter or section exists.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One saved row, fields in the order they go out.
struct TimeSectionOrder {
    std::int64_t id = 0;
    std::int64_t chapter_id = 0;
    std::int64_t section_index = 0;
    std::string label;  // the section's label when saved; nothing reads it
    std::int64_t story_order = 0;
};

/// One row of a save.
struct TimeSectionOrderEntry {
    std::int64_t chapter_id = 0;
    std::int64_t section_index = 0;
    std::string label;
    std::int64_t story_order = 0;
};

json to_json(const TimeSectionOrder& row);

/// The active book's saved rows by story order (ties by id); empty when the book has no saved order.
std::vector<TimeSectionOrder> get_time_section_order(Connection& conn);

/// Replaces the active book's rows with `entries`, in one transaction. Rows of other books stay.
void save_time_section_order(Connection& conn, const std::vector<TimeSectionOrderEntry>& entries);

/// Removes the active book's rows: the book falls back to the default order.
void reset_time_section_order(Connection& conn);

}  // namespace tlw::db
