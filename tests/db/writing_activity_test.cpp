// The day's list of touched chapters (`chapters_touched` of the daily stats), which a save appends to
// as text: a detail the command cases cannot reach; and the day totals at the ends of the 64-bit
// range, where a report that would leave it is refused and the statistics stay readable.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "db/stats.hpp"
#include "db/writing_activity.hpp"
#include "support/expect_error.hpp"
#include "support/project_file.hpp"

namespace tlw {
namespace {

TEST(ChaptersTouched, AppendsOnlyIdsNotListed) {
    struct Case {
        const char* list;
        std::int64_t id;
        const char* expected;
    };
    const Case cases[] = {
        {"[]", 5, "[5]"},
        {"", 5, "[5]"},
        {"[13]", 3, "[13, 3]"},
        {"[7, 12]", 7, "[7, 12]"},
        {"[7, 12]", 12, "[7, 12]"},
        {"[7,12]", 1, "[7,12, 1]"},
        {"[ 7 ,  12 ]", 12, "[ 7 ,  12 ]"},
        {"[17]", 7, "[17, 7]"},
        {"[7]", 17, "[7, 17]"},
        {"[-3]", -3, "[-3]"},
        {"[4, 12, 7]", 1, "[4, 12, 7, 1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " + " + std::to_string(c.id));
        EXPECT_EQ(db::add_touched_chapter(c.list, c.id), c.expected);
    }
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Today's words added, deleted, net and typed, as the statistics read them.
struct Totals {
    std::int64_t added = 0;
    std::int64_t deleted = 0;
    std::int64_t net = 0;
    std::int64_t typed = 0;
    friend bool operator==(const Totals&, const Totals&) = default;
};

std::ostream& operator<<(std::ostream& out, const Totals& t) {
    return out << "{" << t.added << ", " << t.deleted << ", " << t.net << ", " << t.typed << "}";
}

Totals read_today(db::Connection& conn) {
    auto days = db::get_all_daily_stats(conn);
    EXPECT_EQ(days.size(), 1u);
    if (days.empty()) return {};
    const auto& d = days.back();
    EXPECT_EQ(db::get_daily_stats(conn, 1).size(), 1u);
    return Totals{d.words_added, d.words_deleted, d.net_words, d.words_typed};
}

// A report that would take a day total past the 64-bit range is refused and writes nothing (no
// activity row either); one that keeps every total inside is counted. The statistics stay readable
// after every row.
TEST(WordTotals, AChangeThatWouldLeaveTheRangeIsRefused) {
    struct Row {
        const char* what;
        Totals before;  // today's row as stored
        std::int64_t delta;
        std::int64_t typed;           // a typed-words report after the delta's (0 for none)
        std::optional<Totals> after;  // none: refused, nothing changes
    };
    const Row rows[] = {
        {"the largest addition", {}, kMax, 0, Totals{kMax, 0, kMax, 0}},
        {"the largest deletion", {}, -kMax, 0, Totals{0, kMax, -kMax, 0}},
        {"-2^63 words deleted", {}, kMin, 0, std::nullopt},
        {"one word past the largest added", {kMax, 0, kMax, 0}, 1, 0, std::nullopt},
        {"a deletion at the largest added", {kMax, 0, kMax, 0}, -1, 0, Totals{kMax, 1, kMax - 1, 0}},
        {"one word past the largest deleted", {0, kMax, -kMax, 0}, -1, 0, std::nullopt},
        {"net alone past the least", {0, 0, kMin + 1, 0}, -2, 0, std::nullopt},
        {"net alone past the largest", {0, 0, kMax, 0}, 1, 0, std::nullopt},
        {"net to the largest", {kMax - 1, 0, kMax - 1, 0}, 1, 0, Totals{kMax, 0, kMax, 0}},
        {"two halves of the range", {kMax / 2 + 1, 0, kMax / 2 + 1, 0}, kMax / 2 + 1, 0, std::nullopt},
        {"typed words to the largest", {0, 0, 0, kMax - 5}, 0, 5, Totals{0, 0, 0, kMax}},
        {"typed words past the largest", {0, 0, 0, kMax}, 0, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testing::ProjectFile project;
        db::Connection& conn = project.conn();
        db::execute(conn,
                    "INSERT INTO daily_stats (date, words_added, words_deleted, net_words, words_typed) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)",
                    db::local_today(conn), row.before.added, row.before.deleted, row.before.net, row.before.typed);
        auto report = [&] {
            if (row.typed != 0) {
                db::log_typed_words(conn, row.typed);
            } else {
                db::log_writing_activity(conn, 3, 10, 10, row.delta);
            }
        };
        if (row.after) {
            report();
            EXPECT_EQ(read_today(conn), *row.after);
        } else {
            std::int64_t change = row.typed != 0 ? row.typed : row.delta;
            EXPECT_ERROR_TEXT(report(), "Word counts out of range: today's totals cannot take a change of " +
                                            std::to_string(change) + " words");
            EXPECT_EQ(read_today(conn), row.before);
            EXPECT_EQ(db::query_int64(conn, "SELECT COUNT(*) FROM writing_activity"), 0);
        }
    }
}

}  // namespace
}  // namespace tlw
