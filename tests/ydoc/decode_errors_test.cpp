// Bytes that are not a whole-state update must answer one of the two error texts, never crash.
#include <gtest/gtest.h>

#include <random>

#include "base/errors.hpp"
#include "fixtures.hpp"
#include "ydoc/ydoc.hpp"

namespace tlw::ydoc {
namespace {

// Drives damaged and hand-built updates through the decoder and pins how it refuses them.
// load_error turns one run into a string: empty when the document loads and the readers finish,
// otherwise the text of the Error. Any other exception type escapes it and fails the test. The
// exact-text tests compare that string directly, while the truncation and bit-flip tests accept an
// empty string or a text that passes is_reader_error.
std::string load_error(std::span<const uint8_t> bytes) {
    try {
        Doc doc = load_doc(bytes);
        // The results are thrown away: these calls make a document that loads but is internally
        // odd go through the readers too.
        extract_text_with_breaks(doc);
        extract_time_sections(doc);
        locate_state_markers_in_sections(doc);
        return {};
    } catch (const Error& e) {
        return e.what();
    }
}

bool is_reader_error(const std::string& text) {
    // rfind with position 0 can match only at the start, so this is a prefix test, and whatever
    // follows the colon is free.
    return text.rfind("Failed to decode Y.Doc state: ", 0) == 0 || text.rfind("Failed to apply Y.Doc update: ", 0) == 0;
}

TEST(YdocDecodeErrors, ExactTexts) {
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Most rows share one layout: client count, struct count, client 5, clock 0, then an info byte
    // whose low bits pick the content (4 string, 6 format, 7 type, 8 any). With no origin, 0x01
    // 0x01 'p' names the root parent; the closing 0x00 is an empty delete set. An info byte of
    // 0x84 adds a left origin instead, as client and clock. The integer row carries 8 * 7 + 1 = 57
    // set bits, so its value is 2^57 - 1.
    const std::vector<Row> rows = {
        {"one byte claiming a client", {0x01}, "Failed to decode Y.Doc state: unexpected end of data"},
        {"client count beyond the data", {0x7f, 0x00}, "Failed to decode Y.Doc state: unexpected end of data"},
        {"integer past 2^53",
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
         "Failed to decode Y.Doc state: integer out of range"},
        {"unknown content reference",
         {0x01, 0x01, 0x05, 0x00, 0x0b, 0x01, 0x01, 'p', 0x00},
         "Failed to decode Y.Doc state: unknown content reference 11"},
        {"unknown type reference",
         {0x01, 0x01, 0x05, 0x00, 0x07, 0x01, 0x01, 'p', 0x09, 0x00},
         "Failed to decode Y.Doc state: unknown type reference 9"},
        {"string with invalid UTF-8",
         {0x01, 0x01, 0x05, 0x00, 0x04, 0x01, 0x01, 'p', 0x01, 0xff, 0x00},
         "Failed to decode Y.Doc state: invalid UTF-8 in string"},
        {"format value that is not JSON",
         {0x01, 0x01, 0x05, 0x00, 0x06, 0x01, 0x01, 'p', 0x01, 'b', 0x01, '{', 0x00},
         "Failed to decode Y.Doc state: invalid JSON content"},
        {"unknown value tag",
         {0x01, 0x01, 0x05, 0x00, 0x08, 0x01, 0x01, 'p', 0x01, 0x10, 0x00},
         "Failed to decode Y.Doc state: unknown value tag 16"},
        {"empty string struct",
         {0x01, 0x01, 0x05, 0x00, 0x04, 0x01, 0x01, 'p', 0x00, 0x00},
         "Failed to decode Y.Doc state: empty struct"},
        {"origin in its own client's future",
         {0x01, 0x02, 0x05, 0x00, 0x04, 0x01, 0x01, 'p', 0x01, 'a', 0x84, 0x05, 0x09, 0x01, 'b', 0x00},
         "Failed to apply Y.Doc update: reference to a missing struct"},
        {"first struct of a client with an origin in that client",
         {0x01, 0x01, 0x05, 0x00, 0x84, 0x05, 0x03, 0x01, 'a', 0x00},
         "Failed to apply Y.Doc update: reference to an unknown client"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(load_error(row.bytes), row.error);
    }
}

TEST(YdocDecodeErrors, NestingBeyondAThousandLevelsIsRefused) {
    // One "any" value under root 'p'. Each 0x75 0x01 pair opens an array of one element, 1002
    // deep, and 0x7e is the null at the bottom.
    std::vector<uint8_t> deep_any = {0x01, 0x01, 0x05, 0x00, 0x08, 0x01, 0x01, 'p', 0x01};
    for (int k = 0; k < 1002; ++k) deep_any.insert(deep_any.end(), {0x75, 0x01});
    deep_any.insert(deep_any.end(), {0x7e, 0x00});
    EXPECT_EQ(load_error(deep_any), "Failed to decode Y.Doc state: value nested too deeply");

    const std::string json = std::string(1001, '[') + std::string(1001, ']');
    // The length prefix must match the JSON text: 0xd2 0x0f is 82 + 15 * 128 = 2002, for 1001
    // opening and 1001 closing brackets. Changing the depth means encoding a new length.
    std::vector<uint8_t> deep_json = {0x01, 0x01, 0x05, 0x00, 0x06, 0x01, 0x01, 'p', 0x01, 'b', 0xd2, 0x0f};
    for (char c : json) deep_json.push_back(static_cast<uint8_t>(c));
    deep_json.push_back(0x00);
    EXPECT_EQ(load_error(deep_json), "Failed to decode Y.Doc state: value nested too deeply");

    // This pair fixes the boundary for nested types: 1001 is refused while applying, 1000 still
    // loads and yields its text.
    EXPECT_EQ(load_error(testing::fixture_bytes("nested_1001")),
              "Failed to apply Y.Doc update: types nested too deeply");
    EXPECT_EQ(extract_text_with_breaks(load_doc(testing::fixture_bytes("nested_1000"))), "deep");
}

TEST(YdocDecodeErrors, MissingDependencyLeavesThoseStructsOut) {
    // Client 9's struct depends on client 7, which the update does not hold: like yjs, keep it aside.
    const std::vector<uint8_t> bytes = {0x01, 0x01, 0x09, 0x00, 0x84, 0x07, 0x00, 0x01, 'a', 0x00};
    EXPECT_EQ(load_error(bytes), "");
}

TEST(YdocDecodeErrors, EveryPrefixOfAFixtureLoadsOrFailsCleanly) {
    const auto bytes = testing::fixture_bytes("schema_everything");
    for (size_t len = 0; len < bytes.size(); ++len) {
        const std::string error = load_error(std::span(bytes.data(), len));
        if (!error.empty()) {
            EXPECT_TRUE(is_reader_error(error)) << len << ": " << error;
        }
    }
}

TEST(YdocDecodeErrors, FlippedBytesNeverCrash) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(20260501);
    for (const char* name : {"schema_everything", "concurrent_two", "merged_surrogate_splits"}) {
        SCOPED_TRACE(name);
        const auto original = testing::fixture_bytes(name);
        for (int round = 0; round < 300; ++round) {
            auto bytes = original;
            const int flips = 1 + static_cast<int>(rng() % 4);
            // Flips one random bit of one random byte. Two flips may hit the same bit and cancel
            // out, so an unchanged document is a possible round too.
            for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            const std::string error = load_error(bytes);
            if (!error.empty()) {
                EXPECT_TRUE(is_reader_error(error)) << error;
            }
            // No try block here: the block readers must not throw, even on bytes that load_error
            // has just seen refused.
            extract_chapter_blocks_from_bytes(bytes);
            extract_pdf_blocks_from_bytes(bytes);
        }
    }
}

}  // namespace
}  // namespace tlw::ydoc
