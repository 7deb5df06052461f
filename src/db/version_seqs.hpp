#pragma once
// Version numbering: the rows of a chapter's version family (the live row and the rows whose
// `version_of` names it) are kept at positions 1..n in `version_seq`. Stored files may hold gaps,
// repeats, NULLs or values of other types there, and the open leaves them so: reading every number
// would walk through every version's document, which lies before it in the row. A family is put in
// order where its numbers are used instead: renumbered before anything is numbered from them, and
// listed in `kFamilyOrder`, which is the order the renumbering gives. Nothing here opens a
// transaction: inside a command it belongs to the command's transaction.
#include <cstdint>

#include "db/connection.hpp"

namespace tlw::db {

/// The order of a family's rows as an SQL ORDER BY list over `chapters`: numbered rows by number
/// (SQLite's ordering of whatever is stored), then unnumbered rows; ties by id.
inline constexpr const char* kFamilyOrder = "version_seq IS NULL ASC, version_seq ASC, id ASC";

/// Renumbers the family of live row `live_id` 1..n in `kFamilyOrder`. Rows in the bin count. Only
/// rows whose number changes are written. Throws DbError at the first failing statement.
void normalize_version_seqs(Connection& conn, std::int64_t live_id);

}  // namespace tlw::db
