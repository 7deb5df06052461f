#pragma once
// Writing activity: the editor's reports after its saves. Each word-count change becomes one
// `writing_activity` row and is folded into the local day's `daily_stats` row (words added, deleted
// and net, active minutes, chapters touched); typed words are added to the same row. The local day
// and the local time always come from the database ('now', 'localtime'), so the process clock and
// time zone decide them. Statements are not wrapped in a transaction: what an earlier step wrote
// stays when a later one fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace tlw::db {

/// The start of the refusal of a change that would take a day total past the 64-bit range.
inline constexpr const char* kWordCountsOutOfRange = "Word counts out of range";

/// Records one word-count change of a chapter (or of none). Active minutes: a report whose whole
/// seconds since the previous report of any chapter are above 0 and below the session gap extends
/// that report's session (the run of reports each less than the session gap after the one before);
/// today gains the minutes by which the session's length, rounded to the minute (half up), grew.
/// A delta of -2^63, or one that would take today's words added, deleted or net past the 64-bit
/// range, writes nothing and throws Error(kWordCountsOutOfRange + ": today's totals cannot take a
/// change of N words"). Throws DbError.
void log_writing_activity(Connection& conn, std::optional<std::int64_t> chapter_id, std::int64_t chapter_words,
                          std::int64_t manuscript_words, std::int64_t words_delta);

/// Adds typed words to today's row; a count of 0 or less writes nothing, and one that would take
/// today's typed words past the 64-bit range writes nothing and throws the same refusal. Throws
/// DbError.
void log_typed_words(Connection& conn, std::int64_t count);

/// The local date, "YYYY-MM-DD".
std::string local_today(Connection& conn);

/// `chapters_touched` text with `chapter_id` appended when it is not already listed: "[]" -> "[5]",
/// "[13]" -> "[13, 3]". An empty text counts as the empty list.
std::string add_touched_chapter(std::string_view list, std::int64_t chapter_id);

}  // namespace tlw::db
