#pragma once
// palettes — the word-palette store `palettes.db` in the application-data directory: palettes,
// their word groups, sections and entries. This file opens the store and brings its schema in
// place; the schema has no version and only ever creates what is missing.
#include <string>

#include "db/connection.hpp"

namespace tlw::palettes {

/// Opens (creating when missing) the palette store at `path` and runs the schema script.
/// Throws Error with SQLite's message when opening or a schema statement fails.
db::Connection init_palette_db(const std::string& path);

}  // namespace tlw::palettes
