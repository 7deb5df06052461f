#pragma once
// The project file's schema: the one definition of every table, column, index and foreign key of a
// `.tlw` file, for all subsystems (manuscript, story bible, typesetting, word lists, images, settings).
// No subsystem creates a table of its own; a new table or column is added here, behind a probe.
//
// The file carries no version number. `init_schema` runs at every open: it creates what is missing,
// probes each later column with "SELECT <column> FROM <table> LIMIT 0" and adds it when the probe
// fails, and rebuilds two tables of older layouts. A current file is left as it is, the positions of
// chapter versions too (they are put in order where they are used: db/version_seqs.hpp). Every step
// runs in one transaction, so an interrupted or failing open leaves the file byte for byte as it
// was, and a current file costs one commit.
#include <functional>
#include <string_view>

#include "db/connection.hpp"

namespace tlw::db {

/// Creates and upgrades the project schema on `conn`, runs `then` (when given) in the same
/// transaction, and switches foreign keys on. Throws DbError with the first failing statement's
/// message ("file is not a database" for a foreign file); the file is then left as it was.
void init_schema(Connection& conn, const std::function<void()>& then = nullptr);

/// True when `table` has `column`: preparing "SELECT column FROM table LIMIT 0" succeeds.
bool has_column(Connection& conn, std::string_view table, std::string_view column);

}  // namespace tlw::db
