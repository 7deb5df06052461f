/*
 * Parses JSON text into json values and writes such values back as text, holding a non-empty array
 * made only of integers from 0 to 255 as one binary value. Parsing runs through a Reader, whose
 * single cursor moves forward as values, objects and arrays call each other; a failure throws
 * Error with the byte position. Writing is one recursive walk that appends to the caller's string
 * and prints binary values as number arrays again, unless the caller supplies its own writer for
 * them. The remaining functions convert binary values to ordinary arrays, wrap bytes as a value
 * and encode bytes as base64.
 */
#include "base/json_io.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "base/errors.hpp"
#include "text_utils/utf8.hpp"

namespace tlw {
namespace {

// The scratch buffer of byte runs; a buffer grown past kKeptByteRunCapacity is let go afterwards.
constexpr std::size_t kKeptByteRunCapacity = 16u << 20;

// One buffer per thread, so no lock is needed. It keeps the contents of its last use, so a user
// must clear it first and be done with it before anything else on the thread parses an array.
std::vector<std::uint8_t>& byte_run_buffer() {
    thread_local std::vector<std::uint8_t> buffer;
    return buffer;
}

// Swapping with an empty vector gives the memory back, which clear() would not do. The contents go
// with it, so they must be copied out before this call.
void release_byte_run_buffer(std::vector<std::uint8_t>& buffer) {
    if (buffer.capacity() > kKeptByteRunCapacity) std::vector<std::uint8_t>().swap(buffer);
}

// True when the number text `number` (valid JSON, out of a double's range) is too large rather than
// too small: the decimal place of its first significant digit, plus its exponent, is above zero.
// Too small reads as zero, as in every JSON reader; too large is refused.
bool too_large(std::string_view number) {
    // The sign has no bearing on the magnitude.
    if (number.front() == '-') {
        number.remove_prefix(1);
    }
    std::size_t e = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, e);
    std::size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    std::int64_t place = 0;
    // JSON allows no leading zeros, so a whole part other than "0" starts with its first
    // significant digit: "123" has place 2.
    if (whole != "0") {
        place = static_cast<std::int64_t>(whole.size()) - 1;
    } else if (point != std::string_view::npos) {
        // For "0.05" the point is at 1 and the first non-zero digit at 3, so the place is -2, as
        // in 5e-2.
        std::size_t first = mantissa.find_first_not_of('0', point + 1);
        place = -static_cast<std::int64_t>(first == std::string_view::npos ? 0 : first - point);
    }
    // Without an exponent only the digits decide, as for an integer several hundred digits long.
    if (e == std::string_view::npos) {
        return place > 0;
    }
    std::string_view exponent = number.substr(e + 1);
    bool negative = exponent.front() == '-';
    // from_chars does not accept a plus sign, and the minus is already kept in `negative`, so
    // either one is stripped.
    if (exponent.front() == '-' || exponent.front() == '+') {
        exponent.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto r = std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
    if (r.ec != std::errc()) {
        return !negative;  // an exponent beyond 64 bits outweighs any mantissa a line can hold
    }
    // "1e400" gives 0 + 400 and is too large; "0.001e-400" gives -3 - 400 and is too small.
    return (negative ? place - value : place + value) > 0;
}

// A recursive-descent reader: the general reader of the JSON library spends most of a large byte
// array's time per element, so arrays of small integers are read by a tight loop here.
class Reader {
public:
    // Keeps only a view of the text, which must outlive the Reader.
    explicit Reader(std::string_view text) : s_(text) {}

    // Accepts exactly one value with optional white space around it: "1 2" fails at byte 2.
    json read_document() {
        skip_ws();
        json v = read_value(0);
        skip_ws();
        if (pos_ != s_.size()) {
            fail("unexpected text after the value");
        }
        return v;
    }

private:
    // Bounds the recursion, so that deeply nested input ends in an Error instead of exhausting the
    // stack. The outermost value has depth 0, so 513 nested arrays pass and one more fails.
    static constexpr int kMaxDepth = 512;
    std::string_view s_;
    std::size_t pos_ = 0;

    // Reports pos_ as it stands at the call, so a caller that wants to point at an earlier place
    // has to move pos_ back first.
    [[noreturn]] void fail(const std::string& what) const {
        throw Error("syntax error at byte " + std::to_string(pos_) + ": " + what);
    }

    void skip_ws() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                break;
            }
            ++pos_;
        }
    }

    // Gives '\0' at the end of the text, so comparisons with an expected character simply fail
    // there and callers need no bounds check of their own.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

    // Chooses the reader by the first character. White space must already be skipped, and on
    // return pos_ is just past the value.
    json read_value(int depth) {
        if (depth > kMaxDepth) {
            fail("nesting deeper than " + std::to_string(kMaxDepth));
        }
        if (pos_ >= s_.size()) {
            fail("unexpected end of input");
        }
        char c = s_[pos_];
        switch (c) {
            case '{': return read_object(depth);
            case '[': return read_array(depth);
            case '"': return json(read_string());
            case 't': expect_word("true"); return json(true);
            case 'f': expect_word("false"); return json(false);
            case 'n': expect_word("null"); return json(nullptr);
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    return read_number();
                }
                fail(std::string("unexpected character '") + c + "'");
        }
    }

    // Checks only the letters of the word itself. For "truex" it succeeds, and the caller then
    // fails at the "x".
    void expect_word(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w) {
            fail("invalid literal");
        }
        pos_ += w.size();
    }

    // First walks the number by JSON's grammar, then converts exactly that stretch. The conversion
    // functions accept forms that JSON forbids, so the walk has to come first.
    json read_number() {
        std::size_t start = pos_;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++pos_;
        }
        // A leading zero ends the whole part: "012" is read as 0, and the caller then refuses the
        // "1".
        if (peek() == '0') {
            ++pos_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') {
                ++pos_;
            }
        } else {
            fail("invalid number");
        }
        bool is_float = false;
        if (peek() == '.') {
            is_float = true;
            ++pos_;
            // from_chars would take "1." as a number, so the digit after the point is demanded
            // here.
            if (!(peek() >= '0' && peek() <= '9')) {
                fail("invalid number: digits expected after '.'");
            }
            while (peek() >= '0' && peek() <= '9') {
                ++pos_;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            is_float = true;
            ++pos_;
            if (peek() == '+' || peek() == '-') {
                ++pos_;
            }
            if (!(peek() >= '0' && peek() <= '9')) {
                fail("invalid number: digits expected in the exponent");
            }
            while (peek() >= '0' && peek() <= '9') {
                ++pos_;
            }
        }
        const char* first = s_.data() + start;
        const char* last = s_.data() + pos_;
        // Integers keep their exact value: negative ones as signed and the others as unsigned
        // 64-bit. 18446744073709551615 still fits, while one more falls through to the double
        // below.
        if (!is_float) {
            if (negative) {
                std::int64_t v = 0;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) {
                    // "-0" is no integer a sender means: it stays the negative zero it spells, so a
                    // refusal shows it as sent.
                    return v == 0 ? json(-0.0) : json(v);
                }
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) {
                    return json(v);
                }
            }
        }
        // Fractions, exponents and integers beyond 64 bits are read as doubles.
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ptr != last) {
            fail("invalid number");
        }
        // from_chars reports both overflow and underflow this way and leaves `d` untouched, so the
        // text itself has to tell which it was.
        if (r.ec == std::errc::result_out_of_range) {
            if (too_large(std::string_view(first, static_cast<std::size_t>(last - first)))) {
                // Moves back so that the error names the number's first byte, not the byte after
                // it.
                pos_ = start;
                fail("number out of range");
            }
            // A value too small for a double keeps its sign: "-1e-400" becomes -0.0.
            d = negative ? -0.0 : 0.0;
        }
        return json(d);
    }

    std::uint32_t read_hex4() {
        if (pos_ + 4 > s_.size()) {
            fail("truncated \\u escape");
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            // Each digit shifts the earlier ones up by four bits: "00e9" builds 0, 0, 0xE, 0xE9.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                fail("invalid \\u escape");
        }
        return v;
    }

    // Expects pos_ at the opening quote and leaves it past the closing one. Plain stretches and
    // decoded escapes are gathered in `out`, which is checked as UTF-8 once it is complete.
    std::string read_string() {
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            // Ordinary bytes are copied as one run up to the next quote, backslash or control
            // character. The comparison is unsigned because bytes from 0x80 up, which make up
            // non-ASCII characters, could be negative as char and pass for control characters.
            std::size_t run = pos_;
            while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\\' &&
                   static_cast<unsigned char>(s_[pos_]) >= 0x20) {
                ++pos_;
            }
            out.append(s_.data() + run, pos_ - run);
            if (pos_ >= s_.size()) {
                fail("unterminated string");
            }
            char c = s_[pos_];
            if (c == '"') {
                // Text that is not UTF-8 would be answered with replacement characters, changed on
                // its way back; a strict reader refuses it.
                if (!text_utils::is_valid_utf8(out)) {
                    fail("invalid UTF-8 in a string");
                }
                ++pos_;
                return out;
            }
            // The run stopped at neither a quote nor a backslash, so the byte is below 0x20, which
            // JSON allows in a string only as an escape.
            if (c != '\\') {
                fail("control character in a string");
            }
            ++pos_;
            if (pos_ >= s_.size()) {
                fail("unterminated string");
            }
            char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = read_hex4();
                    // A high surrogate is only half a character, so a second escape holding the
                    // low half must follow directly.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (s_.substr(pos_, 2) != "\\u") {
                            fail("unpaired surrogate in \\u escape");
                        }
                        pos_ += 2;
                        std::uint32_t low = read_hex4();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            fail("unpaired surrogate in \\u escape");
                        }
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        fail("unpaired surrogate in \\u escape");
                    }
                    text_utils::append_utf8(static_cast<char32_t>(cp), out);
                    break;
                }
                default: fail("invalid escape");
            }
        }
    }

    // Expects pos_ at the opening brace and leaves it past the closing one.
    json read_object(int depth) {
        ++pos_;
        json obj = json::object();
        skip_ws();
        if (peek() == '}') {
            ++pos_;
            return obj;
        }
        while (true) {
            skip_ws();
            // This is reached after a comma too, so a trailing comma as in {"a":1,} is refused
            // here.
            if (peek() != '"') {
                fail("object key expected");
            }
            std::string key = read_string();
            skip_ws();
            if (peek() != ':') {
                fail("':' expected");
            }
            ++pos_;
            skip_ws();
            // Assigning by key means that, when a key is repeated, its last value stays.
            obj[key] = read_value(depth + 1);
            skip_ws();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return obj;
            }
            fail("',' or '}' expected");
        }
    }

    // Reads a run of small unsigned integers; stops (leaving pos_ at the element) at the first element
    // that is anything else. Returns true when the array ended inside the run.
    bool read_byte_run(std::vector<std::uint8_t>& bytes) {
        const char* begin = s_.data();
        const char* end = begin + s_.size();
        const char* p = begin + pos_;
        while (true) {
            const char* element = p;
            // With four bytes left, p[0] to p[3] can be read unchecked, and p[len] is within them
            // since len is at most 3.
            if (end - p >= 4) {
                // Branch-light form for the common case: up to three digits then a comma.
                unsigned c0 = static_cast<unsigned char>(p[0]) - '0';
                // The subtraction is unsigned, so characters below '0' wrap to huge values and one
                // comparison with 10 tests for a digit.
                unsigned c1 = static_cast<unsigned char>(p[1]) - '0';
                unsigned c2 = static_cast<unsigned char>(p[2]) - '0';
                bool d1 = c1 < 10;
                bool d2 = d1 && c2 < 10;
                unsigned len = 1u + d1 + d2;
                unsigned v = d2 ? c0 * 100 + c1 * 10 + c2 : (d1 ? c0 * 10 + c1 : c0);
                // For "17," the comma makes d2 false, so len is 2, v is 17 and p[2] is the comma:
                // one byte is stored and p moves by 3. White space, the last element, a leading
                // zero or a value above 255 falls to the slower form below.
                if (c0 < 10 && v <= 255 && !(len > 1 && c0 == 0) && p[len] == ',') {
                    bytes.push_back(static_cast<std::uint8_t>(v));
                    p += len + 1;
                    continue;
                }
            }
            unsigned v = 0;
            int digits = 0;
            // Stopping at the fourth digit keeps `v` small however long the number is, and still
            // shows that it has too many digits.
            while (p < end && static_cast<unsigned>(*p - '0') < 10 && digits < 4) {
                v = v * 10 + static_cast<unsigned>(*p - '0');
                ++p;
                ++digits;
            }
            bool leading_zero = digits > 1 && *element == '0';
            // Elements such as 256, 07, 1.5, -1 or a string end the run. pos_ goes back to the
            // element's first character so that read_value can read or refuse it in full.
            if (digits == 0 || digits > 3 || v > 255 || leading_zero ||
                (p < end && (*p == '.' || *p == 'e' || *p == 'E'))) {
                pos_ = static_cast<std::size_t>(element - begin);
                return false;
            }
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
                ++p;
            }
            // Something other than a comma or bracket follows, as in "12x". The element is left to
            // the general path, which reports the error.
            if (p >= end || (*p != ',' && *p != ']')) {
                pos_ = static_cast<std::size_t>(element - begin);
                return false;
            }
            bytes.push_back(static_cast<std::uint8_t>(v));
            // The closing bracket is consumed here, so the caller returns without looking for it.
            if (*p++ == ']') {
                pos_ = static_cast<std::size_t>(p - begin);
                return true;
            }
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
                ++p;
            }
        }
    }

    // Tries the byte run first and falls back to reading element by element. The result is
    // therefore a binary value if all elements are plain integers up to 255, and an ordinary array
    // otherwise.
    json read_array(int depth) {
        ++pos_;
        skip_ws();
        // An empty array stays an ordinary array and does not become an empty binary value.
        if (peek() == ']') {
            ++pos_;
            return json::array();
        }
        json arr = json::array();
        if (peek() >= '0' && peek() <= '9') {
            // The run is gathered in a buffer kept by the thread and copied out at its exact size:
            // growing a fresh vector to a chapter's size takes new pages from the system at every
            // doubling, which made a large request several times slower than it needs to be.
            std::vector<std::uint8_t>& bytes = byte_run_buffer();
            bytes.clear();
            const bool whole = read_byte_run(bytes);
            if (whole) {
                json value = json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
                release_byte_run_buffer(bytes);
                return value;
            }
            // The run stopped early, so the bytes read so far become ordinary numbers: in
            // [1,2,300] the 1 and 2 are copied here and the loop below goes on at 300. The extra
            // place is for that element.
            auto& a = arr.get_ref<json::array_t&>();
            a.reserve(bytes.size() + 1);
            for (auto b : bytes) {
                a.emplace_back(static_cast<json::number_unsigned_t>(b));
            }
            // This must come before the loop: a nested array read there uses the same thread
            // buffer, and the bytes have been copied by now.
            release_byte_run_buffer(bytes);
        }
        while (true) {
            skip_ws();
            arr.push_back(read_value(depth + 1));
            skip_ws();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return arr;
            }
            fail("',' or ']' expected");
        }
    }
};

// Each byte's decimal text followed by a comma, padded to four characters for fixed-size copies.
struct ByteText {
    // `length` includes the comma: 7 is "7," with length 2, and 255 is "255," with length 4.
    char chars[4];
    std::size_t length;
};

// Built at the first call; initialization of a local static is synchronized between threads.
const std::array<ByteText, 256>& byte_texts() {
    static const std::array<ByteText, 256> texts = [] {
        std::array<ByteText, 256> t{};
        for (int i = 0; i < 256; ++i) {
            std::string d = std::to_string(i) + ",";
            std::memcpy(t[i].chars, d.data(), d.size());
            t[i].length = d.size();
        }
        return t;
    }();
    return texts;
}

// Text of printable ASCII without quotes or backslashes is copied as it stands between quotes.
// Anything else goes through the library, which escapes what it must, leaves non-ASCII characters
// unescaped and puts replacement characters for invalid UTF-8.
void append_string(std::string& out, std::string_view s) {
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
    out += json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The writer behind both forms of append_json_text; `path` is kept only when `write_binary` is set.
void write_value(std::string& out, const json& v, const BinaryWriter* write_binary, json* path) {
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
                // The key is pushed before the nested call and removed after it, so `path` names
                // the value being written. The first item under key "a" is reached with the path
                // ["a",0].
                if (path) {
                    path->push_back(k);
                }
                write_value(out, item, write_binary, path);
                if (path) {
                    path->erase(path->size() - 1);
                }
            }
            out += '}';
            return;
        }
        case json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) {
                    out += ',';
                }
                if (path) {
                    path->push_back(i);
                }
                write_value(out, v[i], write_binary, path);
                if (path) {
                    path->erase(path->size() - 1);
                }
            }
            out += ']';
            return;
        }
        case json::value_t::binary: {
            // `path` is dereferenced without a check, so a caller passing write_binary must pass a
            // path with it.
            if (write_binary) {
                (*write_binary)(out, *path, v);
                return;
            }
            const auto& bytes = v.get_binary();
            const auto& texts = byte_texts();
            std::size_t at = out.size();
            // Grows to the largest possible size first, four characters a byte plus two brackets,
            // so the loop can copy a fixed four characters without checks. For bytes 7 and 255
            // that is 10 characters, of which "[7,255]" uses 7.
            out.resize(at + bytes.size() * 4 + 2);
            char* p = out.data() + at;
            *p++ = '[';
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const ByteText& t = texts[bytes[i]];
                std::memcpy(p, t.chars, 4);
                // Advances only by the real length, so the next copy overwrites the padding.
                p += t.length;
            }
            // With no bytes there is no comma, and stepping back would overwrite the opening
            // bracket.
            if (!bytes.empty()) {
                --p;  // the comma after the last byte
            }
            *p++ = ']';
            // Cuts off the unused part of the worst-case size.
            out.resize(static_cast<std::size_t>(p - out.data()));
            return;
        }
        case json::value_t::string: append_string(out, v.get_ref<const std::string&>()); return;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: {
            // Large enough for any 64-bit integer, which needs at most 20 characters with its
            // sign.
            char buf[32];
            auto r = v.is_number_unsigned() ? std::to_chars(buf, buf + sizeof buf, v.get<json::number_unsigned_t>())
                                            : std::to_chars(buf, buf + sizeof buf, v.get<json::number_integer_t>());
            out.append(buf, r.ptr);
            return;
        }
        // Booleans, null and floating-point numbers are left to the library, which writes a
        // non-finite number as null.
        default: out += v.dump(-1, ' ', false, json::error_handler_t::replace); return;
    }
}

}  // namespace

json parse_json(std::string_view text) { return Reader(text).read_document(); }

void append_json_text(std::string& out, const json& v) { write_value(out, v, nullptr, nullptr); }

void append_json_string(std::string& out, std::string_view text) { append_string(out, text); }

// The path starts as an empty array, so a binary value that is itself the top level is handed over
// with [].
void append_json_text(std::string& out, const json& v, const BinaryWriter& write_binary) {
    json path = json::array();
    write_value(out, v, &write_binary, &path);
}

std::string to_json_text(const json& value) {
    std::string out;
    append_json_text(out, value);
    return out;
}

// Makes a deep copy in which binary values are arrays of unsigned numbers. Use it where code
// expects to index or iterate the elements, which a binary value does not offer.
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
        default: return v;
    }
}

// Takes over the vector and tags the value with a subtype; binary values produced by parsing carry
// none.
json bytes_value(std::vector<std::uint8_t> bytes) { return json::binary(std::move(bytes), kByteArraySubtype); }

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    append_base64(out, bytes);
    return out;
}

// Four characters for each started group of three bytes: 3 bytes give 4, 4 bytes give 8 and none
// give 0.
std::size_t base64_length(std::size_t n) { return (n + 2) / 3 * 4; }

void append_base64(std::string& out, const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t at = out.size();
    // Grows by the exact length and writes through a pointer: appending a character at a time
    // costs a size check and a terminator per character.
    out.resize(at + base64_length(bytes.size()));
    char* p = out.data() + at;
    const std::uint8_t* b = bytes.data();
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and cuts them into four groups of six: 77, 97, 110 become
        // 19, 22, 5, 46, which is "TWFu".
        unsigned n = (unsigned{b[i]} << 16) | (unsigned{b[i + 1]} << 8) | b[i + 2];
        p[0] = alphabet[(n >> 18) & 63];
        p[1] = alphabet[(n >> 12) & 63];
        p[2] = alphabet[(n >> 6) & 63];
        p[3] = alphabet[n & 63];
        p += 4;
    }
    // One or two bytes remain. Their missing bits count as zero and the missing characters become
    // '=': 77 alone gives "TQ==", and 77, 97 give "TWE=".
    if (i < bytes.size()) {
        unsigned n = unsigned{b[i]} << 16;
        if (i + 1 < bytes.size()) {
            n |= unsigned{b[i + 1]} << 8;
        }
        p[0] = alphabet[(n >> 18) & 63];
        p[1] = alphabet[(n >> 12) & 63];
        p[2] = i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        p[3] = '=';
    }
}

}  // namespace tlw
