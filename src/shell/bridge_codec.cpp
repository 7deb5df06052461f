/*
 * Converts page requests into payloads and command results into answer text. On the way in, the
 * arguments are parsed first, then one path per blob is walked to a null that the decoded bytes
 * replace. On the way out, the JSON text is written while pointers to its byte arrays are
 * collected; the answer is then sized once and filled. No call leaves changed state behind for the
 * next one, and malformed requests end in a thrown Error.
 */
#include "shell/bridge_codec.hpp"

#include <array>

#include "base/errors.hpp"

namespace tlw::shell {
namespace {

[[noreturn]] void malformed(const std::string& why) { throw Error("malformed bridge request: " + why); }

}  // namespace

// Each group of four characters gives 24 bits, thus three bytes, less one per padding character.
// For "TQ==", T is 19 and Q is 16, so n is 0x4D0000 and just the byte 0x4D is kept.
std::vector<std::uint8_t> base64_decode(std::string_view text) {
    static const auto table = [] {
        std::array<signed char, 256> t{};
        // -1 marks every byte outside the alphabet, '=' included, so padding can pass only through
        // the test in the loop.
        t.fill(-1);
        const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) {
            t[static_cast<unsigned char>(a[i])] = static_cast<signed char>(i);
        }
        return t;
    }();
    if (text.size() % 4 != 0) {
        malformed("base64 length");
    }
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') {
        ++pad;
        if (text.size() >= 2 && text[text.size() - 2] == '=') {
            ++pad;
        }
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            // '=' stands for zero bits only in the last pad places of the last group: "====" fails
            // at its first character, and "TQ=A" at its third because pad is 0.
            if (last && c == '=' && k >= 4 - static_cast<int>(pad)) {
                v[k] = 0;
                continue;
            }
            v[k] = table[c];
            if (v[k] < 0) {
                malformed("base64 character");
            }
        }
        unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (!(last && pad == 2)) {
            out.push_back(static_cast<std::uint8_t>(n >> 8));
        }
        if (!(last && pad >= 1)) {
            out.push_back(static_cast<std::uint8_t>(n));
        }
    }
    return out;
}

Payload decode_payload(std::string_view args_text, std::string_view paths_text,
                       const std::vector<std::string_view>& blobs) {
    Payload payload;
    payload.value = args_text.empty() ? json::object() : parse_json(args_text);
    if (paths_text.empty()) {
        if (!blobs.empty()) {
            malformed("bytes without paths");
        }
        return payload;
    }
    json paths = plain_json(parse_json(paths_text));
    if (!paths.is_array() || paths.size() != blobs.size()) {
        malformed("paths and bytes differ");
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const json& path = paths[i];
        if (!path.is_array() || path.empty()) {
            malformed("empty path");
        }
        json* at = &payload.value;
        for (const auto& step : path) {
            // The contains test comes first because operator[] would insert a missing key. In
            // {"a":[null]} the path ["a",0] steps to the array and then to its null; a negative
            // index is not unsigned and is refused.
            if (step.is_string() && at->is_object() && at->contains(step.get<std::string>())) {
                at = &(*at)[step.get<std::string>()];
            } else if (step.is_number_unsigned() && at->is_array() && step.get<std::size_t>() < at->size()) {
                at = &(*at)[step.get<std::size_t>()];
            } else {
                malformed("path leads nowhere");
            }
        }
        // A path given twice fails here the second time, since its null has already become a
        // binary value.
        if (!at->is_null()) {
            malformed("bytes over a value");
        }
        *at = json::binary(base64_decode(blobs[i]));
    }
    return payload;
}

std::string encode_reply(const json& value) {
    // The value's text is small once its bytes are nulls; the bytes are written once, straight into
    // the answer, so a large answer is neither copied nor grown on the way.
    struct Blob {
        std::string path;
        // Points into the value being encoded, which must stay alive and unchanged until the bytes
        // are written out below.
        const std::vector<std::uint8_t>* bytes;
    };
    std::vector<Blob> blobs;
    std::string value_text;
    append_json_text(value_text, value, [&blobs](std::string& text, const json& path, const json& v) {
        if (!is_byte_array(v)) {
            // Stored JSON that merely looks like bytes stays a plain array for the page.
            append_json_text(text, v);
            return;
        }
        text += "null";
        blobs.push_back({to_json_text(path), &v.get_binary()});
    });
    // The wrapper takes at most 13 of these 16 characters; the 6 added per blob cover the commas,
    // brackets and quotes around its path and base64.
    std::size_t size = value_text.size() + 16;
    for (const Blob& b : blobs) {
        size += b.path.size() + base64_length(b.bytes->size()) + 6;
    }
    std::string out;
    out.reserve(size);
    out += "{\"v\":";
    out += value_text;
    if (!blobs.empty()) {
        out += ",\"b\":[";
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            out += i ? ",[" : "[";
            out += blobs[i].path;
            out += ",\"";
            append_base64(out, *blobs[i].bytes);
            out += "\"]";
        }
        out += ']';
    }
    out += '}';
    return out;
}

std::string encode_text_reply(std::string text) {
    // The text is wrapped unparsed, so it must already be one complete JSON value.
    text.insert(0, "{\"v\":");
    text += '}';
    return text;
}

std::string encode_raw_reply(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(base64_length(bytes.size()) + 8);
    out += "{\"r\":\"";
    append_base64(out, bytes);
    out += "\"}";
    return out;
}

}  // namespace tlw::shell
