// The statistics reads over a large activity table: one day's saves, its hours, and the manuscript's
// growth per day, each beside the plain query it replaces (LIKE on the time stamp, GROUP BY over
// the whole table). Arguments: activity rows, days they are spread over. Projects are built once
// per shape under the temporary directory and removed at exit.
//
//   stats_bench --benchmark_filter=.  (figures in milliseconds)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "db/connection.hpp"
#include "db/schema.hpp"
#include "db/stats.hpp"

namespace tlw::db {
namespace {

// Day 0 is 2020-01-01 and day 60 is 2020-03-01, as 2020 is a leap year. The zero padding makes
// text order the same as date order and gives the ten characters that the plain queries match or
// cut out.
std::string day_text(std::int64_t day) {
    using namespace std::chrono;
    year_month_day ymd{sys_days{2020y / January / 1} + days{day}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

/// A project with `rows` saves spread evenly over `days` days, 06:00 to 23:00, ids in time order.
Connection& project(std::int64_t rows, std::int64_t days) {
    // Constructed before cleanup, whose destructor still needs the path at exit.
    static const auto dir = std::filesystem::temp_directory_path() / "tlw-stats-bench";
    // Destroyed after the connections below (constructed before them), so the files go last.
    static struct Cleanup {
        ~Cleanup() {
            // The error code keeps remove_all from throwing out of a destructor at exit.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup;
    // Connections stay open per shape. Adding to a std::map moves no existing element, so
    // references returned earlier stay valid when another shape is built.
    static std::map<std::pair<std::int64_t, std::int64_t>, Connection> open;
    auto key = std::make_pair(rows, days);
    auto it = open.find(key);
    if (it != open.end()) {
        return it->second;
    }
    std::filesystem::create_directories(dir);
    auto path = dir / ("activity-" + std::to_string(rows) + "-" + std::to_string(days) + ".tlw");
    // The folder name is fixed, so an interrupted run can leave a file of the same shape behind.
    std::filesystem::remove(path);
    Connection conn = open_database(path.string(), OpenMode::Create);
    init_schema(conn);
    {
        // One transaction for all rows; a commit per row would make building a million of them
        // very slow.
        Transaction tx(conn);
        Statement insert(conn,
                         "INSERT INTO writing_activity (timestamp, chapter_id, chapter_words, manuscript_words, "
                         "words_delta) VALUES (?1, ?2, ?3, ?4, ?5)");
        // Whole division: 100,000 rows over 730 days give 136 a day. There must be at least as
        // many rows as days, or this is 0 and the divisions below fail.
        const std::int64_t per_day = rows / days;
        const std::int64_t span = 17 * 3600;
        std::int64_t words = 0;
        for (std::int64_t i = 0; i < rows; ++i) {
            // The rows left over by the division go to the last day: 136 * 730 = 99,280, so the
            // final 720 rows would land on day 730 and are held at 729.
            std::int64_t day = std::min(i / per_day, days - 1);
            // Multiplying before dividing keeps the spacing even. With 136 a day, row 68 falls at
            // 21,600 + 68 * 61,200 / 136 = 52,200 seconds, which is 14:30:00.
            std::int64_t second = 6 * 3600 + (i % per_day) * span / per_day;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%sT%02lld:%02lld:%02lld", day_text(day).c_str(),
                          static_cast<long long>(second / 3600), static_cast<long long>(second / 60 % 60),
                          static_cast<long long>(second % 60));
            // One row in seven removes words, so both the added and the removed sums of the hourly
            // reads have something to count. Seven rows add 6 * 25 - 12 = 138 words.
            std::int64_t delta = (i % 7 == 0) ? -12 : 25;
            words += delta;
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
            insert.bind(1, stamp).bind(2, 1 + i % 40).bind(3, 2000).bind(4, words).bind(5, delta);
            insert.run();
        }
        tx.commit();
    }
    // Runs after the load, so the query planner's statistics describe the full table.
    conn.exec("ANALYZE");
    // Stored only once complete: if building throws, no entry remains and the next call starts
    // again.
    return open[key] = std::move(conn);
}

// 730 days give day 365, 2020-12-31. The middle day also stays clear of the leftover rows on the
// last day.
std::string middle_day(const benchmark::State& state) { return day_text(state.range(1) / 2); }

void BM_HourlyBreakdown(benchmark::State& state) {
    // The first call for a shape builds the project here, before the timed loop.
    Connection& conn = project(state.range(0), state.range(1));
    std::string day = middle_day(state);
    for (auto _ : state) {
        json out = json::array();
        for (const auto& h : get_hourly_breakdown(conn, day)) {
            out.push_back(to_json(h));
        }
        benchmark::DoNotOptimize(out);
    }
}

void BM_HourlyBreakdownLike(benchmark::State& state) {
    Connection& conn = project(state.range(0), state.range(1));
    std::string pattern = middle_day(state) + "%";
    for (auto _ : state) {
        // Prepared inside the loop, so each iteration includes compiling the SQL.
        Statement st(conn,
                     "SELECT CAST(strftime('%H', timestamp) AS INTEGER) AS hour, "
                     "SUM(CASE WHEN words_delta > 0 THEN words_delta ELSE 0 END), "
                     "SUM(CASE WHEN words_delta < 0 THEN -words_delta ELSE 0 END), SUM(words_delta), COUNT(*) "
                     "FROM writing_activity WHERE timestamp LIKE ?1 GROUP BY hour ORDER BY hour ASC");
        st.bind(1, pattern);
        std::int64_t n = 0;
        while (st.step()) {
            // Columns count from 0, so this is COUNT(*) and n becomes the day's number of saves.
            // No JSON is built here, unlike in BM_HourlyBreakdown.
            n += st.int64(4);
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_WritingActivity(benchmark::State& state) {
    Connection& conn = project(state.range(0), state.range(1));
    std::string day = middle_day(state);
    for (auto _ : state) {
        json out = json::array();
        // One entry per save, about 136 or 1,369 by shape, where the hourly read has at most 17
        // hours to report.
        for (const auto& a : get_writing_activity(conn, day)) {
            out.push_back(to_json(a));
        }
        benchmark::DoNotOptimize(out);
    }
}

void BM_WritingActivityLike(benchmark::State& state) {
    Connection& conn = project(state.range(0), state.range(1));
    std::string pattern = middle_day(state) + "%";
    for (auto _ : state) {
        Statement st(conn,
                     "SELECT id, timestamp, chapter_id, chapter_words, manuscript_words, words_delta "
                     "FROM writing_activity WHERE timestamp LIKE ?1 ORDER BY timestamp ASC");
        st.bind(1, pattern);
        std::int64_t n = 0;
        while (st.step()) {
            n += st.int64(0);
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_WordHistory(benchmark::State& state) {
    // No day is chosen here: the history spans the whole table, so the number of days matters as
    // well as the number of rows.
    Connection& conn = project(state.range(0), state.range(1));
    for (auto _ : state) {
        json out = json::array();
        for (const auto& [date, words] : get_manuscript_word_history(conn)) {
            out.push_back(json::array({date, words}));
        }
        benchmark::DoNotOptimize(out);
    }
}

void BM_WordHistoryGroupBy(benchmark::State& state) {
    Connection& conn = project(state.range(0), state.range(1));
    for (auto _ : state) {
        // MAX(id) picks the row inserted last for each date, and its manuscript_words stands for
        // that day. The inner query has to group all the rows to find them.
        Statement st(conn,
                     "SELECT substr(timestamp, 1, 10) AS d, manuscript_words FROM writing_activity WHERE id IN "
                     "(SELECT MAX(id) FROM writing_activity GROUP BY substr(timestamp, 1, 10)) ORDER BY d");
        std::int64_t n = 0;
        while (st.step()) {
            n += st.int64(1);
        }
        benchmark::DoNotOptimize(n);
    }
}

// 100,000 saves over two years (about 137 a day), 1,000,000 over the same two years (about 1,370 a
// day) and over twenty years (about 137 a day, ten times the days).
#define STATS_SHAPES \
    ->Args({100'000, 730})->Args({1'000'000, 730})->Args({1'000'000, 7300})->Unit(benchmark::kMillisecond)

// The macro begins with "->" and chains onto the pointer BENCHMARK yields. Its Args arrive as
// range(0), the rows, and range(1), the days.
BENCHMARK(BM_HourlyBreakdown) STATS_SHAPES;
BENCHMARK(BM_HourlyBreakdownLike) STATS_SHAPES;
BENCHMARK(BM_WritingActivity) STATS_SHAPES;
BENCHMARK(BM_WritingActivityLike) STATS_SHAPES;
BENCHMARK(BM_WordHistory) STATS_SHAPES;
BENCHMARK(BM_WordHistoryGroupBy) STATS_SHAPES;

}  // namespace
}  // namespace tlw::db
