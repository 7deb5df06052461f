// EXPECT_ERROR_TEXT passes only on a tlw::Error with the exact text, and otherwise says what happened.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/errors.hpp"
#include "db/connection.hpp"
#include "support/expect_error.hpp"

namespace {

// The helpers lead throws_error_text down its different ways out: a normal return, a tlw::Error, a
// class derived from it, another standard exception and a value that is no exception class.
void throw_nothing() {}
void throw_error(const char* text) { throw tlw::Error(text); }
void throw_db_error(const char* text) { throw tlw::db::DbError(text, 1); }
void throw_logic_error() { throw std::logic_error("not ours"); }
void throw_int() { throw 7; }

TEST(ExpectErrorText, PassesOnTheExactTextOfAnErrorOrADerivedOne) {
    EXPECT_ERROR_TEXT(throw_error("no such chapter"), "no such chapter");
    // The expected text may be a computed string, since contents are compared and not pointers.
    EXPECT_ERROR_TEXT(throw_db_error("database is locked"), std::string("database is ") + "locked");
}

TEST(ExpectErrorText, FailsAndSaysWhatHappened) {
    // EXPECT_NONFATAL_FAILURE catches the failure raised inside it and passes if the message
    // contains the given part, so these parts pin the wording.
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_TEXT(throw_nothing(), "gone"), "throw_nothing()\n  threw nothing");
    // One trailing blank is enough to fail, and the quotes in the message make it visible.
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_TEXT(throw_error("gone "), "gone"),
                            "threw tlw::Error with the text\n    \"gone \"\n  expected the text\n    \"gone\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_TEXT(throw_logic_error(), "gone"),
                            "threw std::logic_error (\"not ours\"), which is not a tlw::Error");
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_TEXT(throw_int(), "gone"), "threw something that is not a std::exception");
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_TEXT(throw_nothing(), "gone") << "while saving", "while saving");
}

}  // namespace
