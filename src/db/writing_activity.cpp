#include "db/writing_activity.hpp"

#include <initializer_list>
#include <limits>
#include <vector>

#include "base/errors.hpp"
#include "db/stats.hpp"
#include "db/writing_settings.hpp"

namespace tlw::db {
namespace {

// Whole seconds between the previous report's local time stamp and now, or none when that stamp is
// not a date. Integer seconds on both sides: a difference of julian-day doubles loses a second now
// and then (45 s read as 44, 90 s as 89), which moves the minute and session boundaries.
std::optional<std::int64_t> seconds_since(Connection& conn, const std::string& stamp) {
    Statement st(conn,
                 "SELECT CAST(strftime('%s', 'now', 'localtime') AS INTEGER) - CAST(strftime('%s', ?1) AS INTEGER)");
    st.bind(1, stamp);
    st.step_one();
    if (sqlite3_column_type(st.get(), 0) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return st.int64(0);
}

// The previous report's time stamp, or none (first report, or a read that fails).
std::optional<std::string> previous_stamp(Connection& conn, std::int64_t current_id) {
    try {
        Statement st(conn, "SELECT timestamp FROM writing_activity WHERE id <> ?1 ORDER BY id DESC LIMIT 1");
        st.bind(1, current_id);
        if (!st.step()) {
            return std::nullopt;
        }
        return st.opt_text(0);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// The session gap in seconds; 0 when sessions are off.
std::int64_t session_limit(std::int64_t session_gap_minutes) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (session_gap_minutes <= 0) {
        return 0;
    }
    return session_gap_minutes > kMax / 60 ? kMax : session_gap_minutes * 60;
}

// Seconds from the start of the session to the previous report: the reports before the current
// one are walked back while each is less than the session gap before the next. A stamp that is
// not a date, or an earlier report stamped later, ends the walk.
std::int64_t session_seconds_before(Connection& conn, std::int64_t current_id, std::int64_t limit) {
    try {
        Statement st(conn,
                     "SELECT CAST(strftime('%s', timestamp) AS INTEGER) FROM writing_activity WHERE id <> ?1 "
                     "ORDER BY id DESC");
        st.bind(1, current_id);
        std::optional<std::int64_t> last;
        std::int64_t start = 0;
        while (st.step() && sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER) {
            std::int64_t at = st.int64(0);
            if (last && (at > start || start - at >= limit)) {
                break;
            }
            if (!last) {
                last = at;
            }
            start = at;
        }
        return last ? *last - start : 0;
    } catch (const DbError&) {
        return 0;
    }
}

// A session's active minutes: its seconds so far, half a minute counted as a whole one.
std::int64_t session_minutes(std::int64_t seconds) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    return seconds > kMax - 30 ? kMax / 60 : (seconds + 30) / 60;
}

bool lists_id(std::string_view list, const std::string& id) {
    if (!list.empty() && list.front() == '[') {
        list.remove_prefix(1);
    }
    if (!list.empty() && list.back() == ']') {
        list.remove_suffix(1);
    }
    while (true) {
        auto comma = list.find(',');
        std::string item;
        for (char c : list.substr(0, comma)) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                item += c;
            }
        }
        if (item == id) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        list.remove_prefix(comma + 1);
    }
}

// Today's totals of the named columns as the statistics read them; none when today has no row yet.
std::optional<std::vector<std::int64_t>> today_totals(Connection& conn, const std::string& today,
                                                      std::initializer_list<const char*> columns) {
    std::string list;
    for (const char* column : columns) {
        list += (list.empty() ? "" : ", ") + whole_number(column);
    }
    Statement st(conn, "SELECT " + list + " FROM daily_stats WHERE date = ?1");
    st.bind(1, today);
    if (!st.step()) {
        return std::nullopt;
    }
    std::vector<std::int64_t> out;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        out.push_back(st.int64(i));
    }
    return out;
}

[[noreturn]] void refuse_out_of_range(std::int64_t change) {
    throw Error(std::string(kWordCountsOutOfRange) + ": today's totals cannot take a change of " +
                std::to_string(change) + " words");
}

// Throws the refusal unless every total plus its addition stays a 64-bit integer.
void check_totals(const std::optional<std::vector<std::int64_t>>& totals, const std::vector<std::int64_t>& additions,
                  std::int64_t change) {
    for (std::size_t i = 0; i < additions.size(); ++i) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(totals ? (*totals)[i] : 0, additions[i], &sum)) {
            refuse_out_of_range(change);
        }
    }
}

}  // namespace

std::string local_today(Connection& conn) {
    Statement st(conn, "SELECT strftime('%Y-%m-%d', 'now', 'localtime')");
    st.step_one();
    return st.text(0);
}

std::string add_touched_chapter(std::string_view list, std::int64_t chapter_id) {
    std::string id = std::to_string(chapter_id);
    if (lists_id(list, id)) {
        return std::string(list);
    }
    if (list == "[]" || list.empty()) {
        return "[" + id + "]";
    }
    return std::string(list.substr(0, list.size() - 1)) + ", " + id + "]";
}

void log_writing_activity(Connection& conn, std::optional<std::int64_t> chapter_id, std::int64_t chapter_words,
                          std::int64_t manuscript_words, std::int64_t words_delta) {
    // SQLite turns an integer sum past the range into a real, which no statistics read could take
    // back: a change the day's totals cannot hold is refused before anything is written. The
    // deletion of -2^63 words has no positive count at all.
    if (words_delta == std::numeric_limits<std::int64_t>::min()) {
        refuse_out_of_range(words_delta);
    }
    std::int64_t added = words_delta > 0 ? words_delta : 0;
    std::int64_t deleted = words_delta < 0 ? -words_delta : 0;
    std::string today = local_today(conn);
    check_totals(today_totals(conn, today, {"words_added", "words_deleted", "net_words"}),
                 {added, deleted, words_delta}, words_delta);

    execute(conn,
            "INSERT INTO writing_activity (chapter_id, chapter_words, manuscript_words, words_delta) "
            "VALUES (?1, ?2, ?3, ?4)",
            chapter_id, chapter_words, manuscript_words, words_delta);
    std::int64_t activity_id = conn.last_insert_rowid();

    execute(conn,
            "INSERT INTO daily_stats (date, words_added, words_deleted, net_words, active_minutes, chapters_touched) "
            "VALUES (?1, ?2, ?3, ?4, 0, '[]') "
            "ON CONFLICT(date) DO UPDATE SET words_added = words_added + ?2, words_deleted = words_deleted + ?3, "
            "net_words = net_words + ?4",
            today, added, deleted, words_delta);

    std::optional<std::int64_t> gap;
    if (auto stamp = previous_stamp(conn, activity_id)) {
        try {
            gap = seconds_since(conn, *stamp);
        } catch (const DbError&) {
            gap.reset();
        }
    }
    if (gap) {
        // The session's minutes are its whole length rounded once, so that saves seconds apart
        // carry their seconds forward instead of each counting as a minute.
        WritingSettings settings = get_writing_settings(conn);
        std::int64_t limit = session_limit(settings.session_gap_minutes);
        if (*gap > 0 && *gap < limit) {
            std::int64_t before = session_seconds_before(conn, activity_id, limit);
            std::int64_t now = before > std::numeric_limits<std::int64_t>::max() - *gap ? before : before + *gap;
            if (std::int64_t minutes = session_minutes(now) - session_minutes(before); minutes > 0) {
                execute(conn, "UPDATE daily_stats SET active_minutes = active_minutes + ?1 WHERE date = ?2", minutes,
                        today);
            }
        }
    }

    if (!chapter_id) {
        return;
    }
    std::string list = "[]";
    try {
        Statement st(conn, "SELECT chapters_touched FROM daily_stats WHERE date = ?1");
        st.bind(1, today);
        st.step_one();
        list = st.text(0);
    } catch (const DbError&) {
        list = "[]";
    }
    std::string updated = add_touched_chapter(list, *chapter_id);
    if (updated != list) {
        execute(conn, "UPDATE daily_stats SET chapters_touched = ?1 WHERE date = ?2", updated, today);
    }
}

void log_typed_words(Connection& conn, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    std::string today = local_today(conn);
    check_totals(today_totals(conn, today, {"words_typed"}), {count}, count);
    execute(conn,
            "INSERT INTO daily_stats (date, words_added, words_deleted, net_words, active_minutes, chapters_touched, "
            "words_typed) VALUES (?1, 0, 0, 0, 0, '[]', ?2) "
            "ON CONFLICT(date) DO UPDATE SET words_typed = words_typed + ?2",
            today, count);
}

}  // namespace tlw::db
