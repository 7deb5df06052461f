#pragma once
// Chapter planning notes: ordered text cards attached to one `chapters` row (live, in the bin or a
// version; the foreign key makes the row required and deletes the notes with it). Each chapter's
// notes have their own `sort_order`; adding or moving appends after the chapter's largest position,
// so positions may have gaps and only their relative order matters. No function here opens a
// transaction: every statement commits by itself, and a reorder that fails halfway keeps what it
// wrote before the failure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One planning note; `created_at` is SQLite's UTC text, `status` "" means none.
struct ChapterPlanningNote {
    std::int64_t id = 0;
    std::int64_t chapter_id = 0;
    std::string title;
    std::string description;
    std::int64_t sort_order = 0;
    std::string created_at;
    std::string status;
};

/// The notes of one chapter by position, ties by creation time. Throws DbError.
std::vector<ChapterPlanningNote> get_chapter_planning_notes(Connection& conn, std::int64_t chapter_id);

/// Every note of the project, by chapter id then position. Throws DbError.
std::vector<ChapterPlanningNote> get_all_chapter_planning_notes(Connection& conn);

/// Appends a note to a chapter and answers its id. Throws DbError (the foreign-key failure for a
/// chapter id with no row).
std::int64_t add_chapter_planning_note(Connection& conn, std::int64_t chapter_id, std::string_view title,
                                       std::string_view description);

/// Sets a note's title and description; an unknown id changes nothing. Throws DbError.
void update_chapter_planning_note(Connection& conn, std::int64_t id, std::string_view title,
                                  std::string_view description);

/// Sets a note's status text as given; an unknown id changes nothing. Throws DbError.
void update_chapter_planning_note_status(Connection& conn, std::int64_t id, std::string_view status);

/// Deletes a note; an unknown id changes nothing. Throws DbError.
void delete_chapter_planning_note(Connection& conn, std::int64_t id);

/// Gives the note at list position i the position i, one statement at a time in list order. Throws
/// DbError at the first failing statement; earlier positions stay written.
void reorder_chapter_planning_notes(Connection& conn, const std::vector<std::int64_t>& ids);

/// Moves a note to the end of another (or its own) chapter. Throws DbError (the foreign-key failure
/// for a chapter id with no row).
void move_chapter_planning_note(Connection& conn, std::int64_t id, std::int64_t new_chapter_id);

json to_json(const ChapterPlanningNote& note);

}  // namespace tlw::db
