#pragma once
// bridge_codec — how requests and answers cross between a page and the back end without sending
// byte arrays as arrays of numbers (slow in the web view). A request is the command name, the
// arguments as JSON text in which every byte array was replaced by null, and beside it a list of
// (path, base64) pairs naming where the bytes go; decoding puts them back as binary values, which
// the dispatcher reads exactly like arrays of numbers. An answer is the mirror image:
//   {"v": VALUE-with-nulls, "b": [[PATH, BASE64], ...]}   a JSON answer
//   {"r": BASE64}                                          a raw byte answer
// A PATH is a JSON array of object keys (strings) and array indices (numbers) from the root.
// Uses no GTK.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "lib/dispatcher.hpp"

namespace tlw::shell {

/// The payload for arguments text, the paths text and the base64 blobs (one per path).
/// Throws Error on malformed input.
Payload decode_payload(std::string_view args_text, std::string_view paths_text,
                       const std::vector<std::string_view>& blobs);

/// The answer text for a JSON value: binary values travel as base64 beside it.
std::string encode_reply(const json& value);

/// The answer text for an answer the command wrote as JSON text (no byte values in it); made in the
/// text's own buffer when it has room.
std::string encode_text_reply(std::string text);

/// The answer text for a raw byte body.
std::string encode_raw_reply(const std::vector<std::uint8_t>& bytes);

/// Standard base64 (with padding) to bytes; throws Error on anything else.
std::vector<std::uint8_t> base64_decode(std::string_view text);

}  // namespace tlw::shell
