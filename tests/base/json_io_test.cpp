// JSON in and out: byte-like arrays become compact binary values and come back as the same text.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.hpp"
#include "base/json_io.hpp"

namespace {

// Runs text through tlw::parse_json and checks the resulting values, their written form and the
// errors. A non-empty array made up of whole numbers from 0 to 255 becomes one binary value;
// to_json_text writes it as an array of numbers again, and plain_json turns it back into a real
// array. The JSON library's own parser serves as the reference for a longer list of texts, apart
// from "-0", which has its own test. Refused text must surface as tlw::Error.
TEST(JsonIo, RoundTripsTheSameText) {
    // The comparison is on exact text, so rows are written without spaces. The keys s, n, t, i, u
    // are not in alphabetical order, so key order has to survive as well.
    const char* cases[] = {
        R"({"a":[0,1,255],"b":[256,1],"c":[],"d":[1,-1],"e":[[1,2],[3]],"f":[1,"x"],"g":[1.5,2]})",
        R"([1,2,3])",
        R"({"s":"é \"q\" \n","n":null,"t":true,"i":-9223372036854775808,"u":18446744073709551615})",
        R"({"x":{"y":[{"z":[7]}]}})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tlw::to_json_text(tlw::parse_json(text)), text);
    }
}

TEST(JsonIo, ByteLikeArraysAreBinaryOthersStayArrays) {
    auto v = tlw::parse_json(R"({"bytes":[0,255],"big":[1,256],"mixed":[1,"a"],"empty":[]})");
    EXPECT_TRUE(v["bytes"].is_binary());
    EXPECT_TRUE(v["big"].is_array());
    EXPECT_TRUE(v["mixed"].is_array());
    EXPECT_TRUE(v["empty"].is_array());
    // The library's dump() writes a binary value as an object with "bytes" and "subtype", so
    // plain_json has to run first to give back [0,255].
    EXPECT_EQ(tlw::plain_json(v).dump(), R"({"bytes":[0,255],"big":[1,256],"mixed":[1,"a"],"empty":[]})");
}

TEST(JsonIo, MalformedTextIsAnError) {
    for (const char* text : {"", "{", "[1,2", "{\"a\":}", "nul", "[1]x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(tlw::parse_json(text), tlw::Error);
    }
}

TEST(JsonIo, InvalidUtf8IsReplacedNotRefused) {
    // The literal is split because a hex escape takes every hex digit after it: "\xffb" would be
    // read as a single escape.
    tlw::json v = std::string(
        "a\xff"
        "b");
    EXPECT_EQ(tlw::to_json_text(v),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

TEST(JsonIo, Base64) {
    struct Row {
        std::vector<std::uint8_t> in;
        const char* out;
    } rows[] = {{{}, ""}, {{0}, "AA=="}, {{0, 1}, "AAE="}, {{0, 1, 2}, "AAEC"}, {{0, 1, 2, 250, 255}, "AAEC+v8="}};
    // One byte leaves two "=", two leave one, three leave none. The last row is a full group,
    // AAEC, then 250 and 255, which give the 6-bit values 62, 47 and 60: "+v8=".
    for (const auto& r : rows) {
        EXPECT_EQ(tlw::base64_encode(r.in), r.out);
    }
}

}  // namespace

namespace {

// The reader against the JSON library's own parser: same values for valid text, both refuse invalid.
TEST(JsonIo, AgreesWithTheLibraryReader) {
    // Valid and malformed texts are mixed here; the library decides which is which, so a new row
    // needs no expected result.
    const char* valid[] = {
        "0",
        "1e3",
        "1e999",
        "-1e999",
        "1e-999",
        "0.00001e-400",
        "123456789012345678901234567890e300",
        "\"a\xff\"",
        "{\"\xc3\":1}",
        "\"\xed\xa0\x80\"",
        "-1.5E-2",
        "123456789012345678901234567890",
        "18446744073709551616",
        "[0,1,2,10,99,100,199,200,255,256]",
        "[ 1 , 2 ,\n3 ]",
        "[1,2,3.5]",
        "[255,0255]",
        "[1,-1]",
        "[1e2,3]",
        "[001]",
        R"("\u00e9\ud83d\ude00\/\b\f\n\r\t")",
        R"({"a":{"b":[]},"a2":[[]]})",
        "[12,34,56,78,9]",
        "[1,2,3",
        "[1,2,]",
        "[1 2]",
        "[01]",
        R"("\ud800")",
        "\"a\x01\"",
        "{\"a\" 1}",
        "tru",
        "[1,2,3]]",
        "[1000]",
        "[\"x\",1,2]",
    };
    for (const char* text : valid) {
        SCOPED_TRACE(text);
        bool library_ok = true;
        tlw::json expected;
        // The library throws for malformed text and also for a number beyond the range of a
        // double, such as 1e999; both count as a refusal.
        try {
            expected = tlw::json::parse(text);
        } catch (const std::exception&) {
            library_ok = false;
        }
        if (library_ok) {
            EXPECT_EQ(tlw::plain_json(tlw::parse_json(text)).dump(), expected.dump());
        } else {
            EXPECT_THROW(tlw::parse_json(text), tlw::Error);
        }
    }
}

// Where the reader departs from the library's on purpose: "-0" stays the negative zero it spells
// (the library makes it the integer 0), so that a refusal can show what was sent.
TEST(JsonIo, MinusZeroIsANegativeZero) {
    tlw::json v = tlw::parse_json("[-0,0]");
    ASSERT_TRUE(v[0].is_number_float());
    // -0.0 == 0.0 holds, so comparing values could not tell them apart; only the sign bit does.
    EXPECT_TRUE(std::signbit(v[0].get<double>()));
    EXPECT_TRUE(v[1].is_number_unsigned());
}

TEST(JsonIo, DeepNestingIsRefusedNotACrash) {
    std::string deep(100000, '[');
    EXPECT_THROW(tlw::parse_json(deep), tlw::Error);
}

}  // namespace
