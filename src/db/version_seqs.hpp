#pragma once
// Version numbering: the rows of a chapter's version family (the live row and the rows whose
// `version_of` names it) are kept at positions 1..n in `version_seq`. Neither function opens a
// transaction: inside a command they belong to its transaction, at open they run one by one.
#include <cstdint>

#include "db/connection.hpp"

namespace tlw::db {

/// Renumbers the family of live row `live_id` 1..n: numbered rows by position (ties by id), then
/// unnumbered rows by id. Rows in the bin count. Throws DbError at the first failing statement.
void normalize_version_seqs(Connection& conn, std::int64_t live_id);

/// Renumbers every family and gives every other row position 1. Throws DbError.
void repair_version_seqs(Connection& conn);

}  // namespace tlw::db
