#pragma once
// famous_books — the comparative library: books whose analyses were stored once, in two SQLite files
// of one layout, the read-only seed library shipped with the application and the user's library in
// the application-data directory. This file opens them.
#include <string>

#include "db/connection.hpp"

namespace tlw::famous_books {

/// Opens (creating when missing) a library file read-write and creates its table when missing.
/// Throws Error with SQLite's message; no connection is kept on failure.
db::Connection init_library_db(const std::string& path);

/// Opens an existing library file read-only; never creates it and runs no statement.
/// Throws Error with SQLite's message.
db::Connection open_seed_library(const std::string& path);

}  // namespace tlw::famous_books
