#pragma once
// Writing sprints: one `sprints` row per timed burst of writing. The front end measures the sprint
// and reports plain numbers and texts; this module keeps the row and the order of its states
// ("pending" → "running" ⇄ "paused" → "completed"/"aborted") with conditional updates: a change that
// does not fit the current state matches no row and silently changes nothing, so a late progress
// report cannot reopen a finished sprint. No function needs a transaction.
//
// Clock: every time here is Unix time in milliseconds, passed in by the caller (`unix_now_ms` for
// the system clock), so tests can fix it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One sprint row, fields in the order the page reads them.
struct Sprint {
    std::int64_t id = 0;
    std::int64_t created_at = 0;               // Unix ms
    std::optional<std::int64_t> started_at;    // Unix ms of the first start; none while pending
    std::optional<std::int64_t> completed_at;  // Unix ms of the (last) finalisation
    std::int64_t target_minutes = 0;
    std::optional<std::int64_t> target_words;  // none: no word target
    std::int64_t actual_seconds = 0;
    std::int64_t paused_seconds = 0;
    std::int64_t words_written = 0;
    std::string pace_samples = "{}";       // JSON object text, never parsed here
    std::string chapter_breakdown = "[]";  // JSON array text, never parsed here
    std::string status = "pending";
};

/// The progress figures the front end reports.
struct SprintProgress {
    std::int64_t words_written = 0;
    std::int64_t actual_seconds = 0;
    std::int64_t paused_seconds = 0;
    std::string pace_samples;
    std::string chapter_breakdown;
};

/// The largest number of finished sprints `list_sprints` answers.
inline constexpr int kSprintListCap = 1000;

/// The system clock as Unix milliseconds (seconds × 1000 + nanoseconds / 1,000,000); 0 before 1970.
std::int64_t unix_now_ms();

/// Adds a pending sprint created at `now_ms`; answers its id. Throws DbError.
std::int64_t create_sprint(Connection& conn, std::int64_t target_minutes, std::optional<std::int64_t> target_words,
                           std::int64_t now_ms);

/// A pending or running sprint becomes running; `started_at` is set to `now_ms` only the first time.
void start_sprint(Connection& conn, std::int64_t id, std::int64_t now_ms);

/// A running sprint becomes paused.
void pause_sprint(Connection& conn, std::int64_t id);

/// A paused sprint becomes running with `paused_seconds` replaced by the total.
void resume_sprint(Connection& conn, std::int64_t id, std::int64_t paused_seconds_total);

/// Replaces the progress of a running or paused sprint; the status stays.
void update_sprint_progress(Connection& conn, std::int64_t id, const SprintProgress& progress);

/// Whatever the status: sets it to `final_status`, `completed_at` to `now_ms` and the progress.
void finalize_sprint(Connection& conn, std::int64_t id, std::string_view final_status, const SprintProgress& progress,
                     std::int64_t now_ms);

/// Deletes a sprint; an unknown id changes nothing.
void delete_sprint(Connection& conn, std::int64_t id);

/// The sprint with that id; throws DbError("Query returned no rows") when there is none.
Sprint get_sprint(Connection& conn, std::int64_t id);

/// Finished sprints ("completed" or "aborted"), newest first, at most kSprintListCap.
std::vector<Sprint> list_sprints(Connection& conn);

/// The newest running or paused sprint, or none.
std::optional<Sprint> get_active_sprint(Connection& conn);

json to_json(const Sprint& sprint);

}  // namespace tlw::db
