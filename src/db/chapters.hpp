#pragma once
// Chapters: the `Chapter` record in which every `chapters` row leaves the database, its two row
// readers, the four read functions every other subsystem takes its chapters from, and the one-
// statement writes of the chapter commands and the chapter save.
//
// Three kinds of row share the table: live chapters (`version_of` NULL, `deleted` 0), chapters in the
// bin (`version_of` NULL, `deleted` 1) and chapter versions (`version_of` = the live row's id). The
// list functions read the active book's live or binned chapters, never versions; `get_chapter` reads
// any row. Writes by id never check the row's book, bin flag or version link, and an id that matches
// no row changes nothing without error. Chapters are never deleted here: only with their book or as
// a version.
//
// Every function throws db::DbError (SQLite's message, or "Query returned no rows" when the project
// has no book for the list and add functions).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One `chapters` row. Field order is the JSON key order.
struct Chapter {
    std::int64_t id = 0;
    std::string title;
    std::vector<std::uint8_t> content;  // the chapter document (one Yjs update); empty in meta lists
    std::int64_t sort_order = 0;        // order within the book only; need not be consecutive
    bool deleted = false;               // in the bin
    std::string subtitle;
    std::optional<std::int64_t> chapter_image_id;  // an image_blobs id
    std::string status;                            // free text; "Outline" when never set
    std::string synopsis;
    std::optional<std::int64_t> word_count_target;
    bool exclude_from_numbering = false;
    bool use_title_as_number = false;
    std::string created_at;          // CURRENT_TIMESTAMP text (UTC)
    std::string updated_at;          // CURRENT_TIMESTAMP text (UTC)
    bool has_branch = false;         // project setting "branch:<id>" holds a non-empty value
    std::int64_t version_count = 0;  // version rows of this chapter not in the bin
};

/// The JSON object of a chapter, keys in field order; `content` is an array of numbers.
json to_json(const Chapter& chapter);

/// The sixteen result columns read by `map_chapter_row`, for "SELECT <list> FROM chapters ...". The
/// branch flag and the version count are computed in the same statement, so a list is one query.
inline constexpr const char kChapterColumns[] =
    "id, title, content, sort_order, COALESCE(deleted, 0), COALESCE(subtitle, ''), chapter_image_id, "
    "COALESCE(status, 'Outline'), COALESCE(synopsis, ''), word_count_target, "
    "COALESCE(exclude_from_numbering, 0), COALESCE(use_title_as_number, 0), created_at, updated_at, "
    "EXISTS(SELECT 1 FROM project_settings ps WHERE ps.key = 'branch:' || chapters.id AND ps.value <> ''), "
    "(SELECT COUNT(*) FROM chapters v WHERE v.version_of = chapters.id AND COALESCE(v.deleted, 0) = 0)";
/// The same without `content` (fifteen columns), read by `map_chapter_meta_row`.
inline constexpr const char kChapterMetaColumns[] =
    "id, title, sort_order, COALESCE(deleted, 0), COALESCE(subtitle, ''), chapter_image_id, "
    "COALESCE(status, 'Outline'), COALESCE(synopsis, ''), word_count_target, "
    "COALESCE(exclude_from_numbering, 0), COALESCE(use_title_as_number, 0), created_at, updated_at, "
    "EXISTS(SELECT 1 FROM project_settings ps WHERE ps.key = 'branch:' || chapters.id AND ps.value <> ''), "
    "(SELECT COUNT(*) FROM chapters v WHERE v.version_of = chapters.id AND COALESCE(v.deleted, 0) = 0)";

/// Reads the current row of a statement selecting `kChapterColumns`. Strict: NULL time stamps or a
/// document that is not a BLOB throw DbError.
Chapter map_chapter_row(const Statement& st);
/// Reads the current row of a statement selecting `kChapterMetaColumns`; `content` stays empty.
Chapter map_chapter_meta_row(const Statement& st);

/// Live chapters of the active book with their documents, by sort order.
std::vector<Chapter> list_chapters(Connection& conn);
/// Live chapters of the active book without documents (never reads `content`), by sort order.
std::vector<Chapter> list_chapters_meta(Connection& conn);
/// Chapters of the active book in the bin, the last moved there first.
std::vector<Chapter> list_deleted_chapters(Connection& conn);
/// Any row with that id (live, in the bin or a version, of any book), or none.
std::optional<Chapter> get_chapter(Connection& conn, std::int64_t id);

/// Adds an empty chapter at the end of the active book (after every live and binned chapter) and
/// returns its id. A book without chapters gets sort order 1.
std::int64_t add_chapter(Connection& conn, std::string_view title);
/// Sets the title, unchanged (empty allowed).
void rename_chapter(Connection& conn, std::int64_t id, std::string_view title);
/// Moves the chapter to the bin (`in_bin` true) or back; stamps `updated_at`, which orders the bin.
void set_chapter_deleted(Connection& conn, std::int64_t id, bool in_bin);
/// Gives each listed chapter its position in the list (from 0) as sort order, one statement each,
/// without a transaction: a failure leaves the earlier rows renumbered.
void reorder_chapters(Connection& conn, std::span<const std::int64_t> ids);

/// The fields the chapter settings dialog writes, all at once.
struct ChapterMetadata {
    std::string title;
    std::string subtitle;
    std::optional<std::int64_t> chapter_image_id;  // none clears the image
    bool exclude_from_numbering = false;
    bool use_title_as_number = false;
};
void update_chapter_metadata(Connection& conn, std::int64_t id, const ChapterMetadata& metadata);

/// The outline fields, all at once; none clears the target.
void update_chapter_outline(Connection& conn, std::int64_t id, std::string_view status, std::string_view synopsis,
                            std::optional<std::int64_t> word_count_target);

/// Stores a whole chapter document as given (never decoded or checked) and stamps `updated_at`.
void update_chapter_content(Connection& conn, std::int64_t id, std::span<const std::uint8_t> content);

}  // namespace tlw::db
