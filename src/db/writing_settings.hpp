#pragma once
// The author's two writing settings, the daily word goal and the session gap, kept in the single
// row (id 1) of `writing_settings`. The same row holds the backup schedule (db/settings.hpp); nothing
// here reads or writes those columns.
#include <cstdint>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// The writing columns of `writing_settings`.
struct WritingSettings {
    std::int64_t daily_goal = 1000;         // words per day; any integer is stored
    std::int64_t session_gap_minutes = 30;  // a pause this long or longer ends a writing session
};

/// Reads row 1; throws DbError("Query returned no rows") when the row is missing.
WritingSettings get_writing_settings(Connection& conn);

/// Stores both values in row 1 in one statement; any integers, unchecked. Throws DbError.
void update_writing_settings(Connection& conn, std::int64_t daily_goal, std::int64_t session_gap_minutes);

/// {daily_goal, session_gap_minutes}.
json to_json(const WritingSettings& settings);

}  // namespace tlw::db
