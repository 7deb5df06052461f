// The one integer reading of stored and outside text, as a table of texts and what each sign rule
// makes of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text_utils/numbers.hpp"

namespace tlw::text_utils {
namespace {

TEST(ParseInt64, Table) {
    constexpr std::int64_t kMax = INT64_MAX;
    constexpr std::int64_t kMin = INT64_MIN;
    // An empty optional marks a refused text, which keeps it apart from a text that reads as 0.
    const std::optional<std::int64_t> none;
    struct Row {
        std::string text;
        std::optional<std::int64_t> any;        // Sign::PlusOrMinus
        std::optional<std::int64_t> plus_only;  // Sign::PlusOnly
    };
    // A text is read when the whole of it is at most one sign followed by ASCII digits; a blank, a
    // point, a letter or a NUL byte anywhere refuses it. Leading zeros do not count against the
    // range, so the 41-digit row still gives the maximum. The lower limit reaches one further than
    // the upper: 9223372036854775808 is refused, yet with a minus it is kMin. PlusOnly refuses the
    // minus itself and not just negative values, so "-0" fails there.
    const Row rows[] = {
        {"", none, none},
        {"0", 0, 0},
        {"42", 42, 42},
        {"007", 7, 7},
        {"+7", 7, 7},
        {"-12", -12, none},
        {"-0", 0, none},
        {"+", none, none},
        {"-", none, none},
        {"+-12", none, none},
        {"-+12", none, none},
        {"++1", none, none},
        {"--1", none, none},
        {"9223372036854775807", kMax, kMax},
        {"+9223372036854775807", kMax, kMax},
        {"9223372036854775808", none, none},
        {"-9223372036854775808", kMin, none},
        {"-9223372036854775809", none, none},
        {"99999999999999999999999", none, none},
        {"00000000000000000000009223372036854775807", kMax, kMax},
        {" 9", none, none},
        {"9 ", none, none},
        {"\t9", none, none},
        {"1 2", none, none},
        {"11x", none, none},
        {"10.0", none, none},
        {"1e3", none, none},
        {"0x10", none, none},
        {std::string("5\0", 2), none, none},
        {"\u0663", none, none},  // ARABIC-INDIC DIGIT THREE is no ASCII digit
    };
    for (const Row& row : rows) {
        // The quotes make leading and trailing blanks visible in a failure.
        SCOPED_TRACE("\"" + row.text + "\"");
        // Without a second argument the rule is PlusOrMinus, so this call and the next must agree.
        EXPECT_EQ(parse_int64(row.text), row.any);
        EXPECT_EQ(parse_int64(row.text, Sign::PlusOrMinus), row.any);
        EXPECT_EQ(parse_int64(row.text, Sign::PlusOnly), row.plus_only);
    }
}

TEST(ParseUint64, Table) {
    const std::optional<std::uint64_t> none;
    // A plus is allowed and a minus refused, even in "-0", whose value would fit.
    // 18446744073709551615 is the largest value of 64 bits; one more must be refused instead of
    // wrapping round to 0.
    const std::pair<std::string, std::optional<std::uint64_t>> rows[] = {
        {"", none},
        {"0", 0},
        {"+2", 2},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", none},
        {"-1", none},
        {"-0", none},
        {"+", none},
        {"-", none},
        {"++1", none},
        {"+-1", none},
        {"1x", none},
        {" 1", none},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(parse_uint64(text), expected) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace tlw::text_utils
