/*
 * Reads JSON text into a tree and writes a tree back as compact text, holding arrays of small
 * numbers as packed binary instead of one JSON value per element. On the way in, parser events
 * build the tree on a stack of open containers, and an array stays packed until an element arrives
 * that is no byte. On the way out, binary is written as an array of numbers again, so the packing
 * does not show in the text. Code that needs ordinary arrays in the tree expands them with
 * plain_json; the base64 encoder stands apart from all this.
 */
#include "lib/json_io.hpp"

#include <array>
#include <charconv>

#include "lib/errors.hpp"

namespace tlw {
namespace {

// Receives the parser's events. Each open object or array has a Frame; on closing, its value goes
// to the frame below, or to `result` when none is left. A handler that returns false ends the
// parse.
class CompactBuilder {
public:
    json result;
    std::string error;

    bool null() { return add(json(nullptr)); }
    bool boolean(bool v) { return add(json(v)); }
    bool number_integer(json::number_integer_t v) { return add(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) {
        // Elements 0 to 255 of a still packed array are kept as bare bytes. A 256 falls through to
        // add(), as -1 and 1.5 do from their own handlers, and that ends the packing.
        if (!stack_.empty() && stack_.back().bytes_mode && v <= 255) {
            stack_.back().bytes.push_back(static_cast<std::uint8_t>(v));
            return true;
        }
        return add(json(v));
    }
    bool number_float(json::number_float_t v, const std::string&) { return add(json(v)); }
    bool string(std::string& v) { return add(json(std::move(v))); }
    bool binary(json::binary_t& v) { return add(json(std::move(v))); }
    bool start_object(std::size_t) {
        stack_.push_back(Frame{json::object(), false, false, {}, {}});
        return true;
    }
    bool key(std::string& k) {
        // The key waits in its own frame, so a nested object read as its value cannot overwrite
        // it.
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) {
        stack_.push_back(Frame{json::array(), true, true, {}, {}});
        return true;
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error = ex.what();
        return false;
    }

private:
    struct Frame {
        json value;
        bool is_array;
        bool bytes_mode;
        std::vector<std::uint8_t> bytes;
        std::string key;
    };
    std::vector<Frame> stack_;

    bool add(json v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (!f.is_array) {
            // With duplicate keys the last one wins: {"a":1,"a":2} gives 2.
            f.value[f.key] = std::move(v);
            return true;
        }
        // Only an element that is no byte gets here in packed mode. For [1, 2, "x"] the 1 and 2
        // are unpacked first, which keeps the order.
        if (f.bytes_mode) {
            leave_bytes_mode(f);
        }
        f.value.push_back(std::move(v));
        return true;
    }

    // Turns the collected bytes into unsigned numbers, the type the parser gives such values, with
    // room for the element add() is about to append. The frame does not return to packed mode, so
    // later small numbers take the ordinary path.
    static void leave_bytes_mode(Frame& f) {
        f.bytes_mode = false;
        auto& arr = f.value.get_ref<json::array_t&>();
        arr.reserve(f.bytes.size() + 1);
        for (auto b : f.bytes) {
            arr.emplace_back(static_cast<json::number_unsigned_t>(b));
        }
        f.bytes.clear();
        f.bytes.shrink_to_fit();
    }

    // The frame is popped first so that add() sees the parent. [7] becomes a one-byte binary,
    // while an empty array stays an array. A binary child ends its parent's packing: [[1], [2]] is
    // an array of two binaries.
    bool close() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        if (f.is_array && f.bytes_mode && !f.bytes.empty()) {
            return add(json::binary(std::move(f.bytes)));
        }
        return add(std::move(f.value));
    }
};

const std::array<std::string, 256>& byte_texts() {
    static const std::array<std::string, 256> texts = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) {
            t[i] = std::to_string(i);
        }
        return t;
    }();
    return texts;
}

// Text that needs no escaping is copied between quotes as it stands. The rest goes to the
// library's dump, which under `replace` writes U+FFFD for invalid UTF-8 instead of throwing.
void append_string(std::string& out, const std::string& s) {
    bool plain = true;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += '"';
        out += s;
        out += '"';
        return;
    }
    out += json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

json parse_json(std::string_view text) {
    CompactBuilder b;
    // The last argument makes the parse strict: anything but whitespace after the first value, as
    // in `1 2`, is an error.
    bool ok = json::sax_parse(text.begin(), text.end(), &b, json::input_format_t::json, true);
    if (!ok) {
        throw Error(b.error.empty() ? "malformed JSON" : b.error);
    }
    return std::move(b.result);
}

void append_json_text(std::string& out, const json& v) {
    switch (v.type()) {
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [k, item] : v.items()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                append_string(out, k);
                out += ':';
                append_json_text(out, item);
            }
            out += '}';
            return;
        }
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) {
                    out += ',';
                }
                first = false;
                append_json_text(out, item);
            }
            out += ']';
            return;
        }
        case json::value_t::binary: {
            const auto& bytes = v.get_binary();
            const auto& texts = byte_texts();
            // Upper bound: at most three digits and a comma per byte, plus the two brackets.
            out.reserve(out.size() + bytes.size() * 4 + 2);
            out += '[';
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i) {
                    out += ',';
                }
                out += texts[bytes[i]];
            }
            out += ']';
            return;
        }
        case json::value_t::string:
            append_string(out, v.get_ref<const std::string&>());
            return;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: {
            // The longest 64-bit value takes 20 characters, e.g. -9223372036854775808. to_chars
            // writes no terminator, so the text ends at r.ptr.
            char buf[32];
            auto r = v.is_number_unsigned()
                         ? std::to_chars(buf, buf + sizeof buf, v.get<json::number_unsigned_t>())
                         : std::to_chars(buf, buf + sizeof buf, v.get<json::number_integer_t>());
            out.append(buf, r.ptr);
            return;
        }
        default:
            out += v.dump(-1, ' ', false, json::error_handler_t::replace);
            return;
    }
}

std::string to_json_text(const json& value) {
    std::string out;
    append_json_text(out, value);
    return out;
}

json plain_json(const json& v) {
    switch (v.type()) {
        case json::value_t::binary: {
            json arr = json::array();
            auto& a = arr.get_ref<json::array_t&>();
            a.reserve(v.get_binary().size());
            for (auto b : v.get_binary()) {
                a.emplace_back(static_cast<json::number_unsigned_t>(b));
            }
            return arr;
        }
        case json::value_t::array: {
            json arr = json::array();
            for (const auto& item : v) {
                arr.push_back(plain_json(item));
            }
            return arr;
        }
        case json::value_t::object: {
            json obj = json::object();
            for (const auto& [k, item] : v.items()) {
                obj[k] = plain_json(item);
            }
            return obj;
        }
        default:
            return v;
    }
}

// An empty vector gives an empty binary, where parsing [] gives an empty array; both are written
// as [].
json bytes_value(std::vector<std::uint8_t> bytes) { return json::binary(std::move(bytes)); }

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One or two bytes are left; the missing ones count as zero bits and `=` fills the group to
    // four. The bytes 77, 97 give the indexes 19, 22, 4 and so "TWE="; 77 alone gives "TQ==".
    if (i < bytes.size()) {
        unsigned n = bytes[i] << 16;
        if (i + 1 < bytes.size()) {
            n |= bytes[i + 1] << 8;
        }
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace tlw
