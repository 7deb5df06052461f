// The statistics reads that take a faster road than their plain SQL: a day picked as an index range
// instead of LIKE, and the word history walked day by day through the index instead of grouped over
// the whole table. Each is checked against the plain query over the same rows. And a stored value
// of another type, which reads as a whole number instead of failing every read.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "db/stats.hpp"
#include "db/writing_activity.hpp"
#include "support/project_file.hpp"

namespace tlw::db {
namespace {

// One row to plant. The delta defaults to 0, so the word-history cases can list just an id, a time
// stamp and the manuscript's words.
struct Save {
    std::int64_t id;
    std::string timestamp;
    std::int64_t words;
    std::int64_t delta = 0;
};

// Empties the table first, so a case sees its own rows alone and many cases can share one project.
// Ids are given explicitly and may run out of time order, because the history goes by the greatest
// id of a day and not by its latest time.
void plant(Connection& conn, const std::vector<Save>& saves) {
    conn.exec("DELETE FROM writing_activity");
    for (const Save& s : saves) {
        execute(
            conn,
            "INSERT INTO writing_activity (id, timestamp, chapter_id, chapter_words, manuscript_words, words_delta) "
            "VALUES (?1, ?2, 1, 0, ?3, ?4)",
            s.id, s.timestamp, s.words, s.delta);
    }
}

// The reference form of the word history. The inner query groups the rows by the first ten
// characters of the stamp and takes the greatest id of each group; the outer one reads that row's
// manuscript words. On text, substr counts characters and not bytes, which the cases beyond ASCII
// depend on.
std::vector<std::pair<std::string, std::int64_t>> plain_history(Connection& conn) {
    Statement st(conn,
                 "SELECT substr(timestamp, 1, 10) AS d, manuscript_words FROM writing_activity WHERE id IN "
                 "(SELECT MAX(id) FROM writing_activity GROUP BY substr(timestamp, 1, 10)) ORDER BY d");
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (st.step()) {
        out.emplace_back(st.text(0), st.int64(1));
    }
    return out;
}

TEST(WordHistory, MatchesGroupingByTheFirstTenCharacters) {
    struct Case {
        const char* name;
        std::vector<Save> saves;
    };
    // Two cases traced. With the clock set back, 2024-03-10 has id 1 at 22:00 with 500 words and
    // id 2 at 08:00 with 510, so the day reads 510. Among the short stamps, ids 1 and 3 share the
    // day "2024", which reads 3, while "2024-03-10" without a time joins the day of id 2 and
    // replaces its 2 with 5.
    const std::vector<Case> cases = {
        {"no saves", {}},
        {"one day, last save wins",
         {{1, "2024-03-10T09:00:00", 100}, {2, "2024-03-10T09:05:00", 120}, {3, "2024-03-10T23:59:59", 90}}},
        {"greatest id wins over latest time (clock set back)",
         {{1, "2024-03-10T22:00:00", 500}, {2, "2024-03-10T08:00:00", 510}, {3, "2024-03-11T00:00:01", 7}}},
        {"days with gaps and a year change",
         {{5, "2023-12-31T23:50:00", 10},
          {6, "2024-01-01T00:05:00", 20},
          {9, "2024-02-29T12:00:00", 30},
          {7, "2024-01-01T00:01:00", 15}}},
        {"stamps shorter than a date are days of their own",
         {{1, "2024", 1},
          {2, "2024-03-10T09:00:00", 2},
          {3, "2024", 3},
          {4, "", 4},
          {5, "2024-03-10", 5},
          {6, "2024-03-1", 6}}},
        {"characters beyond ASCII count as one each",
         {{1, "2024-03-1é0T09", 1}, {2, "2024-03-1éX", 2}, {3, "2024-03-1é", 3}, {4, "2024-03-10T01:00:00", 4}}},
    };
    testing::ProjectFile project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant(project.conn(), c.saves);
        EXPECT_EQ(get_manuscript_word_history(project.conn()), plain_history(project.conn()));
    }
}

// Keeps the order of the rows, so comparing two id lists checks the sorting as well as the
// selection.
std::vector<std::int64_t> activity_ids(const std::vector<WritingActivity>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& r : rows) {
        ids.push_back(r.id);
    }
    return ids;
}

// The reference selection. The argument goes into the pattern as it is, so a "%" or "_" inside it
// works as a wildcard, and LIKE ignores the case of ASCII letters; the fast form has to give the
// same rows in both situations. Equal stamps are ordered by id.
std::vector<std::int64_t> plain_activity_ids(Connection& conn, const std::string& date) {
    Statement st(conn, "SELECT id FROM writing_activity WHERE timestamp LIKE ?1 ORDER BY timestamp ASC, id ASC");
    st.bind(1, date + "%");
    std::vector<std::int64_t> ids;
    while (st.step()) {
        ids.push_back(st.int64(0));
    }
    return ids;
}

// Flattens the structs into plain number rows, in the same column order as the reference query
// below, so that the two results compare with ==.
std::vector<std::vector<std::int64_t>> hourly_rows(const std::vector<HourlyStats>& hours) {
    std::vector<std::vector<std::int64_t>> out;
    for (const auto& h : hours) {
        out.push_back({h.hour, h.words_added, h.words_deleted, h.net_words, h.events});
    }
    return out;
}

// The reference hourly breakdown. Deleted words are summed as positive numbers, apart from the
// net. For "2024-03-10T09" the rows 1, 2 and 9 have deltas 5, -3 and -8, which gives hour 9, 5
// added, 11 deleted, net -6 and 3 events.
std::vector<std::vector<std::int64_t>> plain_hourly(Connection& conn, const std::string& date) {
    Statement st(conn,
                 "SELECT CAST(strftime('%H', timestamp) AS INTEGER) AS hour, "
                 "SUM(CASE WHEN words_delta > 0 THEN words_delta ELSE 0 END), "
                 "SUM(CASE WHEN words_delta < 0 THEN -words_delta ELSE 0 END), SUM(words_delta), COUNT(*) "
                 "FROM writing_activity WHERE timestamp LIKE ?1 GROUP BY hour ORDER BY hour ASC");
    st.bind(1, date + "%");
    std::vector<std::vector<std::int64_t>> out;
    while (st.step()) {
        out.push_back({st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4)});
    }
    return out;
}

// Turns a database error into a row of one value. A real result row has five values, so a failure
// equals nothing but another failure: both reads must fail, or both must return the same rows.
// Other exceptions pass through.
template <class F>
std::vector<std::vector<std::int64_t>> or_error(F read) {
    try {
        return read();
    } catch (const DbError&) {
        return {{-1}};
    }
}

TEST(DaySelection, MatchesTheLikePrefixForEveryArgument) {
    testing::ProjectFile project;
    // Rows around the edges of one day: the last second before it, the midnight after it, a
    // lower-case "t", a digit too many, an underscore for a dash and a space for the "T". Ids 1
    // and 9 share a stamp, so their order rests on the id alone.
    plant(project.conn(), {{1, "2024-03-10T09:10:00", 0, 5},
                           {2, "2024-03-10T09:50:00", 0, -3},
                           {3, "2024-03-10T14:05:00", 0, 40},
                           {4, "2024-03-09T23:59:59", 0, 1},
                           {5, "2024-03-11T00:00:00", 0, 2},
                           {6, "2024-03-10t10:00:00", 0, 7},
                           {7, "2024-03-100T10:00:00", 0, 9},
                           {8, "2024_03-10T11:00:00", 0, 11},
                           {9, "2024-03-10T09:10:00", 0, -8},
                           {10, "2024-03-10 12:00:00", 0, 4}});
    // Full dates, shorter and longer prefixes, and arguments with wildcards. The empty string
    // selects every row, "2024_03-10" also matches the stamps written with dashes, and
    // "2024-03-10t09" finds those with a capital "T".
    const std::vector<std::string> dates = {
        "2024-03-10",  "2024-03-1",     "2024-03",     "",           "2024-03-10T09", "2024-03-10t09", "2024_03-10",
        "2024-03-10%", "2024-03-10 12", "2024-03-10T", "not a date", "2024-03-12",
    };
    for (const std::string& date : dates) {
        SCOPED_TRACE("date \"" + date + "\"");
        EXPECT_EQ(activity_ids(get_writing_activity(project.conn(), date)), plain_activity_ids(project.conn(), date));
        // A time stamp SQLite cannot read as a time has no hour: both forms then fail alike.
        auto fast = or_error([&] { return hourly_rows(get_hourly_breakdown(project.conn(), date)); });
        auto plain = or_error([&] { return plain_hourly(project.conn(), date); });
        EXPECT_EQ(fast, plain);
    }
}

// Values an older build (an integer sum past the range, which SQLite makes a real) or another
// program left in an integer column: the statistics read each as a whole number, and every other
// value of the row as it is.
TEST(StoredValues, AValueOfAnotherTypeReadsAsAWholeNumber) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The value is kept as SQL text and spliced into the statement, so SQLite itself evaluates the
    // sums and the blob literal and decides the stored type. A bound parameter would fix the type
    // beforehand.
    struct Row {
        const char* stored;  // SQL
        std::int64_t read;
    };
    // The expected readings follow one pattern: a real loses its fraction toward zero (-12.7 gives
    // -12) and stops at the nearer end of the range when it lies outside; text gives its leading
    // number, or 0 without one; the blob gives 0. The last row is an ordinary integer at the upper
    // end, which must come back unchanged.
    const Row rows[] = {
        {"9223372036854775807 + 1", kMax},
        {"-9223372036854775808 - 1", kMin},
        {"1e300", kMax},
        {"-1e300", kMin},
        {"12.7", 12},
        {"-12.7", -12},
        {"'42'", 42},
        {"'42 words'", 42},
        {"'many'", 0},
        {"x'ff00'", 0},
        {"9223372036854775807", kMax},
    };
    const char* day_columns[] = {"words_added", "words_deleted", "net_words", "active_minutes", "words_typed"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        testing::ProjectFile project;
        Connection& conn = project.conn();
        const std::string today = local_today(conn);
        // One column at a time takes the odd value while the other four hold 1, so a reading that
        // disturbs a neighbour shows up. The order of the column names must match the order in
        // which the fields are collected below, since the same index serves both.
        for (std::size_t c = 0; c < std::size(day_columns); ++c) {
            const std::string column = day_columns[c];
            SCOPED_TRACE(column);
            conn.exec("DELETE FROM daily_stats");
            execute(conn,
                    "INSERT INTO daily_stats (date, words_added, words_deleted, net_words, active_minutes, "
                    "words_typed) VALUES (?1, 1, 1, 1, 1, 1)",
                    today);
            conn.exec("UPDATE daily_stats SET " + column + " = " + row.stored);
            // Both ways of reading the days, all of them and the last few, must return the same
            // single row.
            for (const auto& days : {get_all_daily_stats(conn), get_daily_stats(conn, 3)}) {
                ASSERT_EQ(days.size(), 1u);
                const DailyStats& d = days[0];
                std::vector<std::int64_t> got = {d.words_added, d.words_deleted, d.net_words, d.active_minutes,
                                                 d.words_typed};
                std::vector<std::int64_t> expected(5, 1);
                expected[c] = row.read;
                EXPECT_EQ(got, expected);
            }
        }

        conn.exec("DELETE FROM writing_activity");
        // The same value goes into all three count columns of one save. The time stamp is left to
        // the column's default, which has to fall on today for the reads below to find the row.
        conn.exec(std::string("INSERT INTO writing_activity (chapter_id, chapter_words, manuscript_words, "
                              "words_delta) VALUES (1, ") +
                  row.stored + ", " + row.stored + ", " + row.stored + ")");
        auto saves = get_writing_activity(conn, today);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].chapter_words, row.read);
        EXPECT_EQ(saves[0].manuscript_words, row.read);
        EXPECT_EQ(saves[0].words_delta, row.read);
        auto hours = get_hourly_breakdown(conn, today);
        ASSERT_EQ(hours.size(), 1u);
        EXPECT_EQ(hours[0].words_added, row.read > 0 ? row.read : 0);
        // The least value has no positive counterpart in 64 bits, so its deleted words are
        // expected at the largest value, and the test must not negate it either. Other negatives
        // are simply negated: -12 gives 12 deleted.
        EXPECT_EQ(hours[0].words_deleted, row.read == kMin ? kMax : row.read < 0 ? -row.read : 0);
        EXPECT_EQ(hours[0].net_words, row.read);
        auto history = get_manuscript_word_history(conn);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].second, row.read);
    }
}

}  // namespace
}  // namespace tlw::db
