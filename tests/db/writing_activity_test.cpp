// The day's list of touched chapters (`chapters_touched` of the daily stats), which a save appends to
// as text: a detail the command cases cannot reach.
#include <gtest/gtest.h>

#include <string>

#include "db/writing_activity.hpp"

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

}  // namespace
}  // namespace tlw
