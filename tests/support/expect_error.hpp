#pragma once
// EXPECT_ERROR_TEXT(statement, text): the statement throws tlw::Error (or an error derived from it,
// such as db::DbError) whose text is exactly `text`, the text the page would show. A macro, as
// GoogleTest's own assertions are, so that a failure names the test's line and the statement; more
// context can be streamed in with <<. The failure says whether nothing was thrown, something other
// than tlw::Error was thrown, or the text differs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tlw::testing {

/// The check behind EXPECT_ERROR_TEXT, in GoogleTest's predicate-format shape.
::testing::AssertionResult throws_error_text(const char*, const char*, const char*, const char* statement,
                                             const std::function<void()>& run, const std::string& expected);

}  // namespace tlw::testing

#define EXPECT_ERROR_TEXT(statement, text) \
    EXPECT_PRED_FORMAT3(                   \
        ::tlw::testing::throws_error_text, #statement, [&] { statement; }, (text))
