#pragma once
// The starting set of typesetting data a book gets when it has no format profile: three profiles (two
// paperback trims and an e-book) and three front-matter pages (title page, copyright, contents).
// Every column not named here takes its schema default.
#include <cstdint>

#include "db/connection.hpp"

namespace tlw::db {

/// Seeds `book_id` when it has no format profile; a book with any profile is left alone. Only
/// profiles are counted, so a book that lost its profiles but kept pages gets the three pages again.
/// The six inserts run in one transaction (a savepoint when the caller holds one), so a failure leaves
/// nothing of the seeding behind. Throws DbError with the failing statement's message.
void seed_default_profiles(Connection& conn, std::int64_t book_id);

}  // namespace tlw::db
