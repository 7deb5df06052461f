#pragma once
// Chapter versions: alternative texts of one chapter, kept as further `chapters` rows whose
// `version_of` names the live row. The live row's id is the chapter's id for good; a version row
// owns its own document, time stamp, position (`version_seq`), comments, state markers with their
// values, entity notes and branch setting ("branch:<row id>"). Planning notes and time-section order
// stay with the live row and are never copied, exchanged or deleted here.
//
// Creation, promotion and deletion each run in one transaction, so a failure leaves the family as
// it was. Nothing here decodes documents; word counts of a listing are the caller's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One row of a version family as stored (not in the bin).
struct ChapterVersionRow {
    std::int64_t id = 0;
    std::string label;                  // "Version 1" when the stored label is NULL or empty
    std::vector<std::uint8_t> content;  // the chapter document
    std::string updated_at;             // SQLite time stamp text, UTC
    bool has_branch = false;            // a non-empty "branch:<id>" setting exists
    bool is_live = false;               // `version_of` is NULL
};

/// A family row as the page sees it.
struct ChapterVersion {
    std::int64_t id = 0;
    std::string label;
    bool is_live = false;
    std::uint64_t word_count = 0;
    std::string updated_at;
    bool has_branch = false;
};

/// A row of the source chapter and its copy on a new version.
struct IdRemap {
    std::int64_t old_id = 0;
    std::int64_t new_id = 0;
};

/// What creation answers: the new row, the copied document and the ids of the copied rows, so that
/// the caller can rewrite the marker ids inside the copied document.
struct VersionSnapshot {
    std::int64_t version_id = 0;
    std::vector<std::uint8_t> content;
    std::vector<IdRemap> comments;
    std::vector<IdRemap> state_markers;
};

/// The display text of the two refusals: a storage error named like a bad parameter.
inline constexpr const char* kCannotVersionAVersion = "Invalid parameter name: Cannot create a version of a version";
inline constexpr const char* kCannotDeleteLive = "Invalid parameter name: Cannot delete the live version of a chapter";

/// The family of `chapter_id` (the row and its version rows) outside the bin, by position (rows
/// without one last) then id: the order a renumbering of the family gives; nothing is written.
/// An id of a version row lists that row alone; an unknown id lists nothing. Throws DbError.
std::vector<ChapterVersionRow> list_chapter_versions(Connection& conn, std::int64_t chapter_id);

/// Adds a version of live row `chapter_id` with copies of its document, comments, state markers
/// (with values), entity notes and branch, labelled "Version <n>" with the first n from the new
/// position that no family row uses. Throws DbError: kNoRows for an unknown id,
/// kCannotVersionAVersion for a version row, or SQLite's text; nothing is written then.
VersionSnapshot create_chapter_version(Connection& conn, std::int64_t chapter_id);

/// Exchanges texts (document, label, time stamp, position) and belongings (comments, state markers,
/// entity notes, branch) between version row `version_id` and its live row; answers the live row's
/// id. A live row answers itself and changes nothing. Throws DbError (kNoRows for an unknown id).
std::int64_t promote_chapter_version(Connection& conn, std::int64_t version_id);

/// Deletes version row `version_id` with its belongings; the positions of the others keep their gap.
/// Throws DbError: kNoRows, kCannotDeleteLive for a live row, or SQLite's text.
void delete_chapter_version(Connection& conn, std::int64_t version_id);

/// Sets the label of any row exactly as given; an unknown id changes nothing. Throws DbError.
void rename_chapter_version(Connection& conn, std::int64_t version_id, std::string_view label);

json to_json(const ChapterVersion& version);
json to_json(const IdRemap& remap);
json to_json(const VersionSnapshot& snapshot);

}  // namespace tlw::db
