#pragma once
// palettes — the word-palette store `palettes.db` in the application-data directory: palettes,
// their word groups, sections and entries, the built-in palette rebuilt at every start, the records
// the palette commands answer with (store.hpp) and the searches (search.hpp). This module owns the
// SQL of its own file; nothing else opens it.
//
// Invariants: the schema has no version and only ever creates what is missing; the built-in palette
// (`is_system` = 1) is deleted and inserted anew at every start inside one transaction, keeping only
// its on/off switch by name; the rebuild never touches a palette of the user. A file SQLite finds
// damaged is moved aside (never deleted) and a new one made, so one bad file cannot stop every start.
#include <string>

#include "db/connection.hpp"
#include "palettes/starter.hpp"

namespace tlw::palettes {

/// Opens (creating when missing) the palette store at `path`, runs the schema script and rebuilds
/// the built-in palette. A file that is not a database or is corrupt is renamed to
/// "palettes.db.damaged-<UTC stamp>" with a warning in the log, and a new file is made. Throws
/// DbError with SQLite's message for any other failure, after rolling the rebuild back.
db::Connection init_palette_db(const std::string& path);

/// Steps of the rebuild on an open connection whose schema is in place: remembers the built-in
/// palettes' switches by name, then in one transaction deletes the built-in content, inserts
/// `content` and restores the switches. Rolls back and throws at the first failure.
void rebuild_builtin_palette(db::Connection& conn, const StarterPalette& content);

}  // namespace tlw::palettes
