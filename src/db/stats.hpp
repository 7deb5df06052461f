#pragma once
// Writing statistics, the read side: day totals (`daily_stats`, one row per local calendar day) and
// the activity rows of single saves (`writing_activity`), both written when the editor reports its
// saves. Dates and activity time stamps are local-time text ("YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS");
// "today" is SQLite's date('now', 'localtime'). Nothing here writes.
//
// Workload: a writer's project gathers some hundred thousand activity rows over years. The per-day
// queries select a day as a time-stamp prefix, which is a range of the time-stamp index, and the
// word history jumps through that index one day at a time, so none of them reads the whole table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// The totals of one local day.
struct DailyStats {
    std::string date;  // YYYY-MM-DD
    std::int64_t words_added = 0;
    std::int64_t words_deleted = 0;
    std::int64_t net_words = 0;
    std::int64_t active_minutes = 0;
    std::string chapters_touched = "[]";  // JSON array text, kept as stored
    std::int64_t words_typed = 0;
};

/// The saves of one hour of one day.
struct HourlyStats {
    std::int64_t hour = 0;           // 0..23
    std::int64_t words_added = 0;    // sum of positive deltas
    std::int64_t words_deleted = 0;  // sum of the magnitudes of negative deltas
    std::int64_t net_words = 0;
    std::int64_t events = 0;  // number of saves
};

/// One recorded save.
struct WritingActivity {
    std::int64_t id = 0;
    std::string timestamp;  // local time, YYYY-MM-DDTHH:MM:SS
    std::optional<std::int64_t> chapter_id;
    std::int64_t chapter_words = 0;
    std::int64_t manuscript_words = 0;
    std::int64_t words_delta = 0;
};

/// Day rows from the local date `days` days before today through today, oldest first; a negative
/// `days` gives none. Throws DbError.
std::vector<DailyStats> get_daily_stats(Connection& conn, std::int64_t days);

/// Every day row, oldest first. Throws DbError.
std::vector<DailyStats> get_all_daily_stats(Connection& conn);

/// The saves whose time stamp begins with `date`, grouped by hour, earliest first; hours without
/// saves are absent. Throws DbError.
std::vector<HourlyStats> get_hourly_breakdown(Connection& conn, std::string_view date);

/// The saves whose time stamp begins with `date`, in time-stamp order. Throws DbError.
std::vector<WritingActivity> get_writing_activity(Connection& conn, std::string_view date);

/// For each day with saves (the first ten characters of the time stamp), that day and the
/// manuscript word count of its last save (greatest id), oldest day first. Throws DbError.
std::vector<std::pair<std::string, std::int64_t>> get_manuscript_word_history(Connection& conn);

/// The SQL that reads an integer column as a whole number whatever a file holds in it: an integer as
/// it is, the integer part of a real (held to the 64-bit range's ends), the leading number of a
/// text, 0 for anything else. One odd value then reads as a number instead of failing every read.
std::string whole_number(std::string_view column);

json to_json(const DailyStats& day);
json to_json(const HourlyStats& hour);
json to_json(const WritingActivity& activity);

}  // namespace tlw::db
