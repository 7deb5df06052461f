/*
 * Stores writing sprints and moves them between states, with the allowed source states written
 * into the WHERE clause of each guarded update. A sprint is inserted first, then started, paused,
 * resumed and given progress by id, and closed by the finalising update, which has no such guard.
 * The readers share one column list and one row reader. The updates report nothing back, so a
 * caller who needs to know whether a change took effect must read the row again.
 */
#include "db/sprints.hpp"

#include <chrono>

namespace tlw::db {
namespace {

// The order here is a contract with `read_sprint`, which reads by position: a column added or
// moved must change in both places, and in the field order of `Sprint`.
constexpr const char* kColumns =
    "SELECT id, created_at, started_at, completed_at, target_minutes, target_words, "
    "actual_seconds, paused_seconds, words_written, pace_samples, chapter_breakdown, "
    "status FROM sprints ";

Sprint read_sprint(const Statement& st) {
    return Sprint{st.int64(0), st.int64(1), st.opt_int64(2), st.opt_int64(3), st.int64(4), st.opt_int64(5),
                  st.int64(6), st.int64(7), st.int64(8),     st.text(9),      st.text(10), st.text(11)};
}

}  // namespace

std::int64_t unix_now_ms() {
    using namespace std::chrono;
    auto since_epoch = system_clock::now().time_since_epoch();
    // Tested before the cast, so a clock set before 1970 never yields a negative time.
    if (since_epoch.count() < 0) {
        return 0;
    }
    return duration_cast<milliseconds>(since_epoch).count();
}

std::int64_t create_sprint(Connection& conn, std::int64_t target_minutes, std::optional<std::int64_t> target_words,
                           std::int64_t now_ms) {
    // Status, progress and the other unnamed columns take their defaults from the table.
    execute(conn, "INSERT INTO sprints (created_at, target_minutes, target_words) VALUES (?1, ?2, ?3)", now_ms,
            target_minutes, target_words);
    return conn.last_insert_rowid();
}

void start_sprint(Connection& conn, std::int64_t id, std::int64_t now_ms) {
    // COALESCE keeps the first start: started at 1000 and again at 5000, a running sprint still
    // has 1000. A paused sprint does not match; it goes on through `resume_sprint`.
    execute(conn,
            "UPDATE sprints SET status = 'running', started_at = COALESCE(started_at, ?1) "
            "WHERE id = ?2 AND status IN ('pending', 'running')",
            now_ms, id);
}

void pause_sprint(Connection& conn, std::int64_t id) {
    execute(conn, "UPDATE sprints SET status = 'paused' WHERE id = ?1 AND status = 'running'", id);
}

void resume_sprint(Connection& conn, std::int64_t id, std::int64_t paused_seconds_total) {
    // The total replaces the stored figure and is not added to it: with 30 stored and 45 passed,
    // the row holds 45.
    execute(conn, "UPDATE sprints SET status = 'running', paused_seconds = ?1 WHERE id = ?2 AND status = 'paused'",
            paused_seconds_total, id);
}

void update_sprint_progress(Connection& conn, std::int64_t id, const SprintProgress& p) {
    execute(conn,
            "UPDATE sprints SET words_written = ?1, actual_seconds = ?2, paused_seconds = ?3, pace_samples = ?4, "
            "chapter_breakdown = ?5 WHERE id = ?6 AND status IN ('running', 'paused')",
            p.words_written, p.actual_seconds, p.paused_seconds, p.pace_samples, p.chapter_breakdown, id);
}

void finalize_sprint(Connection& conn, std::int64_t id, std::string_view final_status, const SprintProgress& p,
                     std::int64_t now_ms) {
    // With no status condition, a second call overwrites the first, `completed_at` included. The
    // status text is stored unchecked, and `list_sprints` finds the row only under 'completed' or
    // 'aborted'.
    execute(conn,
            "UPDATE sprints SET status = ?1, completed_at = ?2, words_written = ?3, actual_seconds = ?4, "
            "paused_seconds = ?5, pace_samples = ?6, chapter_breakdown = ?7 WHERE id = ?8",
            final_status, now_ms, p.words_written, p.actual_seconds, p.paused_seconds, p.pace_samples,
            p.chapter_breakdown, id);
}

void delete_sprint(Connection& conn, std::int64_t id) { execute(conn, "DELETE FROM sprints WHERE id = ?1", id); }

Sprint get_sprint(Connection& conn, std::int64_t id) {
    Statement st(conn, std::string(kColumns) + "WHERE id = ?1");
    st.bind(1, id);
    st.step_one();
    return read_sprint(st);
}

std::vector<Sprint> list_sprints(Connection& conn) {
    // The id breaks ties between sprints created in the same millisecond, so the order and the cut
    // at the cap are stable.
    Statement st(conn, std::string(kColumns) +
                           "WHERE status IN ('completed', 'aborted') ORDER BY created_at DESC, id DESC LIMIT ?1");
    st.bind(1, kSprintListCap);
    std::vector<Sprint> out;
    while (st.step()) {
        out.push_back(read_sprint(st));
    }
    return out;
}

std::optional<Sprint> get_active_sprint(Connection& conn) {
    // Nothing here stops two sprints from being active at once; the newest wins. A pending sprint
    // is not counted as active.
    Statement st(conn, std::string(kColumns) +
                           "WHERE status IN ('running', 'paused') ORDER BY created_at DESC, id DESC LIMIT 1");
    if (!st.step()) {
        return std::nullopt;
    }
    return read_sprint(st);
}

}  // namespace tlw::db
