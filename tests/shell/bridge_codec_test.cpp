/*
 * Checks how byte arrays cross the bridge as base64 beside JSON that holds null in their place.
 * decode_payload takes the argument text, a list of paths and the blobs, and puts the blob at
 * index i where path i leads; decode_argument then reads one argument by its command's spec.
 * encode_reply does the reverse for answers, and a round trip over random bytes ties base64_encode
 * and base64_decode together.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/errors.hpp"
#include "shell/bridge_codec.hpp"

namespace tlw::shell {
namespace {

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> v) {
    return std::vector<std::uint8_t>(v.begin(), v.end());
}

TEST(BridgeCodec, BytesBesideTheArgumentsReachTheCommandAsByteArrays) {
    // AAEC gives 0, 1, 2 and /w== gives 255; these bytes take the place of the null that the path
    // leads to.
    Payload p = decode_payload(R"({"id":7,"content":null})", R"([["content"]])", {"AAEC/w=="});
    const CommandSpec* spec = find_command_spec("update_chapter_content");
    ASSERT_NE(spec, nullptr);
    json content = decode_argument(*spec, spec->args[1], p);
    ASSERT_TRUE(content.is_binary());
    EXPECT_EQ(content.get_binary(), bytes_of({0, 1, 2, 255}));
    // The same arguments as numbers decode to the same bytes.
    Payload numbers = decode_payload(R"({"id":7,"content":[0,1,2,255]})", "", {});
    EXPECT_EQ(decode_argument(*spec, spec->args[1], numbers).get_binary(), content.get_binary());
}

TEST(BridgeCodec, PathsReachIntoNestedValues) {
    // A string step enters an object and a number step an array: a, 1, b reaches the inner null,
    // where AQ== puts the byte 1.
    Payload p = decode_payload(R"({"a":[null,{"b":null}],"c":1})", R"([["a",0],["a",1,"b"]])", {"", "AQ=="});
    EXPECT_TRUE(p.value["a"][0].is_binary());
    EXPECT_TRUE(p.value["a"][0].get_binary().empty());
    EXPECT_EQ(p.value["a"][1]["b"].get_binary(), bytes_of({1}));
}

TEST(BridgeCodec, MalformedRequestsAreRefused) {
    const struct {
        const char* args;
        const char* paths;
        std::vector<std::string_view> blobs;
    } rows[] = {
        {R"({"a":null})", R"([["b"]])", {"AA=="}},      // path leads nowhere
        {R"({"a":null})", R"([["a"]])", {"A"}},         // not base64
        {R"({"a":null})", R"([["a"]])", {"A*=="}},      // not base64
        {R"({"a":null})", R"([["a"]])", {}},            // bytes missing
        {R"({"a":1})", R"([["a"]])", {"AA=="}},         // would replace a value
        {R"({"a":null})", R"([[]])", {"AA=="}},         // empty path
        {R"({"a":[null]})", R"([["a",1]])", {"AA=="}},  // index past the end
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.args) + " " + r.paths);
        EXPECT_THROW(decode_payload(r.args, r.paths, r.blobs), Error);
    }
}

TEST(BridgeCodec, AnswersCarryBytesBesideTheValue) {
    json v = json::object();
    v["id"] = 3;
    v["content"] = bytes_value({9, 8});
    v["list"] = json::array({bytes_value({1}), "x"});
    // Comparing the text also fixes the key order: id stands before content, as inserted. When the
    // whole answer is bytes its path is empty, and an answer without bytes has no b.
    EXPECT_EQ(encode_reply(v),
              R"({"v":{"id":3,"content":null,"list":[null,"x"]},"b":[[["content"],"CQg="],[["list",0],"AQ=="]]})");
    EXPECT_EQ(encode_reply(bytes_value({255})), R"({"v":null,"b":[[[],"/w=="]]})");
    EXPECT_EQ(encode_reply(json(nullptr)), R"({"v":null})");
    EXPECT_EQ(encode_raw_reply({0, 1, 2, 250, 255}), R"({"r":"AAEC+v8="})");
}

TEST(BridgeCodec, AnAnswerWrittenAsTextIsSentAsAValue) {
    // With room in its buffer and without: the same answer.
    std::string roomy = R"({"a":[1,"x"]})";
    // Wrapping turns the 13 characters into 19, which fit in 64 without a new allocation.
    roomy.reserve(64);
    EXPECT_EQ(encode_text_reply(roomy), R"({"v":{"a":[1,"x"]}})");
    EXPECT_EQ(encode_text_reply(std::string(R"({"a":[1,"x"]})")), R"({"v":{"a":[1,"x"]}})");
    EXPECT_EQ(encode_text_reply("null"), R"({"v":null})");
}

TEST(BridgeCodec, Base64DecodingInvertsEncodingForEveryLength) {
    std::mt19937 rng(3);
    // Lengths 0 to 69 meet each remainder by 3, so endings with no padding, one = and two = all
    // occur.
    for (std::size_t n = 0; n < 70; ++n) {
        std::vector<std::uint8_t> data(n);
        for (auto& b : data) {
            b = static_cast<std::uint8_t>(rng());
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(base64_decode(base64_encode(data)), data);
    }
}

}  // namespace
}  // namespace tlw::shell
