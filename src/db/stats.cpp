#include "db/stats.hpp"

namespace tlw::db {

std::string whole_number(std::string_view column) {
    return "COALESCE(CAST(" + std::string(column) + " AS INTEGER), 0)";
}

namespace {

// The day totals are sums SQLite turned into reals once they passed the 64-bit range (files from
// before such changes were refused), or values another program wrote: each reads as a whole number.
std::string day_columns() {
    return "SELECT date, " + whole_number("words_added") + ", " + whole_number("words_deleted") + ", " +
           whole_number("net_words") + ", " + whole_number("active_minutes") + ", chapters_touched, " +
           whole_number("words_typed") + " FROM daily_stats ";
}

std::vector<DailyStats> read_days(Statement& st) {
    std::vector<DailyStats> out;
    while (st.step()) {
        out.push_back(
            DailyStats{st.text(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4), st.text(5), st.int64(6)});
    }
    return out;
}

/// Above every time stamp that begins with a prefix: no UTF-8 text holds the byte 0xFF, so a text
/// starting with the prefix sorts below prefix + "\xFF" and every other text above the prefix
/// sorts above it.
std::string prefix_upper_bound(std::string_view prefix) { return std::string(prefix) + '\xFF'; }

/// A day is picked as the time stamps that match `date` followed by "%" under LIKE. LIKE ignores
/// ASCII case and the time-stamp index is case-sensitive, so SQLite scans the whole table for it.
/// When `date` holds no letters and no wildcards (the page's YYYY-MM-DD), the match is exactly the
/// text range [date, date + "\xFF"), which the index serves; anything else keeps the LIKE.
struct DayFilter {
    std::string sql;
    std::vector<std::string> params;
};

DayFilter day_filter(std::string_view date) {
    bool plain = true;
    for (char c : date) {
        bool digit = c >= '0' && c <= '9';
        if (!digit && c != '-' && c != ':' && c != ' ' && c != '.') {
            plain = false;
            break;
        }
    }
    if (plain) {
        return {"timestamp >= ?1 AND timestamp < ?2", {std::string(date), prefix_upper_bound(date)}};
    }
    return {"timestamp LIKE ?1", {std::string(date) + "%"}};
}

Statement prepare_day_query(Connection& conn, const std::string& head, std::string_view date, const std::string& tail) {
    DayFilter filter = day_filter(date);
    Statement st(conn, head + " WHERE " + filter.sql + " " + tail);
    for (std::size_t i = 0; i < filter.params.size(); ++i) {
        st.bind(static_cast<int>(i + 1), filter.params[i]);
    }
    return st;
}

/// The first `n` characters of UTF-8 text, as SQLite's substr counts them.
std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == n) {
            return text.substr(0, i);
        }
    }
    return text;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

constexpr std::size_t kDateChars = 10;  // YYYY-MM-DD

}  // namespace

std::vector<DailyStats> get_daily_stats(Connection& conn, std::int64_t days) {
    Statement st(conn, day_columns() + "WHERE date >= date('now', 'localtime', ?1) ORDER BY date ASC");
    st.bind(1, "-" + std::to_string(days) + " days");
    return read_days(st);
}

std::vector<DailyStats> get_all_daily_stats(Connection& conn) {
    Statement st(conn, day_columns() + "ORDER BY date ASC");
    return read_days(st);
}

std::vector<HourlyStats> get_hourly_breakdown(Connection& conn, std::string_view date) {
    // TOTAL never fails where SUM would pass the 64-bit range; its sums of whole numbers are exact
    // far beyond any count of words, and a sum past the range is held to its ends.
    const std::string delta = whole_number("words_delta");
    auto total = [](const std::string& value) { return "CAST(TOTAL(" + value + ") AS INTEGER)"; };
    const std::string columns = "CAST(strftime('%H', timestamp) AS INTEGER) AS hour, " +
                                total("CASE WHEN " + delta + " > 0 THEN " + delta + " ELSE 0 END") + ", " +
                                total("CASE WHEN " + delta + " < 0 THEN -" + delta + " ELSE 0 END") + ", " +
                                total(delta) + ", COUNT(*)";
    Statement st = prepare_day_query(conn, "SELECT " + columns + " FROM writing_activity", date,
                                     "GROUP BY hour ORDER BY hour ASC");
    std::vector<HourlyStats> out;
    while (st.step()) {
        out.push_back(HourlyStats{st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4)});
    }
    return out;
}

std::vector<WritingActivity> get_writing_activity(Connection& conn, std::string_view date) {
    Statement st = prepare_day_query(conn,
                                     "SELECT id, timestamp, chapter_id, " + whole_number("chapter_words") + ", " +
                                         whole_number("manuscript_words") + ", " + whole_number("words_delta") +
                                         " FROM writing_activity",
                                     date, "ORDER BY timestamp ASC, id ASC");
    std::vector<WritingActivity> out;
    while (st.step()) {
        out.push_back(WritingActivity{st.int64(0), st.text(1), st.opt_int64(2), st.int64(3), st.int64(4), st.int64(5)});
    }
    return out;
}

std::vector<std::pair<std::string, std::int64_t>> get_manuscript_word_history(Connection& conn) {
    // Walks the days through the time-stamp index: find the smallest time stamp past the previous
    // day, take its first ten characters as the day, and read the last save among that day's index
    // entries. A time stamp shorter than ten characters is a day of its own, as a grouping by
    // substr(timestamp, 1, 10) would make it. "< x''" keeps to text values: every text sorts below
    // every BLOB.
    Statement first(conn, "SELECT MIN(timestamp) FROM writing_activity WHERE timestamp >= '' AND timestamp < x''");
    Statement next(conn, "SELECT MIN(timestamp) FROM writing_activity WHERE timestamp > ?1 AND timestamp < x''");
    Statement last_in_range(conn, "SELECT " + whole_number("manuscript_words") +
                                      " FROM writing_activity WHERE id = (SELECT MAX(id) "
                                      "FROM writing_activity WHERE timestamp >= ?1 AND timestamp < ?2)");
    Statement last_equal(conn, "SELECT " + whole_number("manuscript_words") +
                                   " FROM writing_activity WHERE id = (SELECT MAX(id) "
                                   "FROM writing_activity WHERE timestamp = ?1)");
    std::vector<std::pair<std::string, std::int64_t>> out;
    Statement* probe = &first;
    while (true) {
        probe->step_one();
        std::optional<std::string> stamp = probe->opt_text(0);
        if (!stamp) {
            break;
        }
        bool whole_day = char_count(*stamp) >= kDateChars;
        std::string day(first_chars(*stamp, kDateChars));
        std::string upper = prefix_upper_bound(day);
        Statement& last = whole_day ? last_in_range : last_equal;
        last.reset();
        last.bind(1, day);
        if (whole_day) {
            last.bind(2, upper);
        }
        last.step_one();
        out.emplace_back(day, last.int64(0));
        next.reset();
        next.bind(1, whole_day ? upper : day);
        probe = &next;
    }
    return out;
}

}  // namespace tlw::db
