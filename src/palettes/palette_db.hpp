#pragma once
// palettes — the word-palette store `palettes.db` in the application-data directory: palettes,
// their word groups, sections and entries, the built-in palette brought up to date at every start,
// the records the palette commands answer with (store.hpp) and the searches (search.hpp). This
// module owns the SQL of its own file; nothing else opens it.
//
// Invariants: the schema has no version and only ever creates what is missing; at every start the
// built-in palette (`is_system` = 1) is compared with the embedded content and, when they differ in
// anything but ids, creation times and the on/off switch, deleted and inserted anew inside one
// transaction, keeping only its switch by name. A start whose palette is already current thus
// writes nothing (the rebuild was most of the start-up's work), and its result is the same as a
// rebuild's. The rebuild never touches a palette of the user. A file SQLite finds damaged is moved
// aside (never deleted) and a new one made, so one bad file cannot stop every start.
#include <string>

#include "db/connection.hpp"
#include "palettes/starter.hpp"

namespace tlw::palettes {

/// Opens (creating when missing) the palette store at `path`, runs the schema script and brings the
/// built-in palette up to date (`refresh_builtin_palette`). A file that is not a database or is
/// corrupt is renamed to "palettes.db.damaged-<UTC stamp>" with a warning in the log, and a new
/// file is made. Throws
/// DbError with SQLite's message for any other failure, after rolling the rebuild back.
db::Connection init_palette_db(const std::string& path);

/// Whether the rows of the built-in palette are exactly those a rebuild from `content` writes, ids,
/// creation times and the on/off switch (0 or 1) aside: one built-in palette, and its groups,
/// sections and entries in insertion order with the same values. Any other row of a built-in group
/// (a word the user added, a renamed section) makes it false. Throws DbError.
bool holds_builtin_palette(db::Connection& conn, const StarterPalette& content);

/// Rebuilds the built-in palette from `content` unless the database already holds it; answers
/// whether it rebuilt. Throws what the rebuild throws.
bool refresh_builtin_palette(db::Connection& conn, const StarterPalette& content);

/// Steps of the rebuild on an open connection whose schema is in place: remembers the built-in
/// palettes' switches by name, then in one transaction deletes the built-in content, inserts
/// `content` and restores the switches. Rolls back and throws at the first failure.
void rebuild_builtin_palette(db::Connection& conn, const StarterPalette& content);

}  // namespace tlw::palettes
