#pragma once
// The copy step of a backup, in two forms (the benchmark measures both against concurrent saves):
//   Direct:   "VACUUM INTO" from the project itself; the project's read lock is held for the whole
//             compaction, and a save that must commit meanwhile waits for all of it.
//   Snapshot: the online-backup interface copies the file page for page into "<destination>.partial"
//             under one short read transaction, then "VACUUM INTO" compacts that snapshot into the
//             destination with no lock on the project. The partial file is removed either way.
#include <string>

#include "db/connection.hpp"

namespace tlw::db {

enum class CopyForm { Direct, Snapshot };

/// Writes a compacted copy of `source`'s main database to `destination` (which must not exist).
/// Throws DbError with SQLite's message.
void copy_compacted(Connection& source, const std::string& destination, CopyForm form);

}  // namespace tlw::db
