/*
 * Reads encoded primitives from a byte range by moving one cursor forward. Only read_u8 and take
 * advance it, both after a bounds check, and the other readers are built on them. A failure throws
 * DecodeFailure and does not rewind the cursor, so the reader should be dropped after one. The
 * input is not copied by the reader and must stay alive while it or a returned span is in use.
 */
#include "ydoc/lib0_reader.hpp"

#include <bit>
#include <optional>

#include "text_utils/utf8.hpp"

namespace tlw::ydoc::detail {

namespace {

// Bounds the recursion of read_any so nested input cannot exhaust the stack. The outermost value
// has depth 0, so depths 0 to 1000 are accepted.
constexpr int kMaxValueDepth = 1000;

}  // namespace

void Lib0Reader::fail(std::string message) { throw DecodeFailure{std::move(message)}; }

std::span<const uint8_t> Lib0Reader::take(size_t n) {
    if (n > remaining()) fail("unexpected end of data");
    std::span<const uint8_t> out(pos_, n);
    pos_ += n;
    return out;
}

// Rejects an impossible count before a loop or a size_t cast relies on it.
void Lib0Reader::check_count(uint64_t count) const {
    if (count > remaining()) fail("unexpected end of data");
}

uint8_t Lib0Reader::read_u8() {
    if (pos_ == end_) fail("unexpected end of data");
    return *pos_++;
}

// Each byte carries seven bits, lowest group first, and its high bit says that more follow. The
// bytes AC 02 give 44 + (2 << 7) = 300.
uint64_t Lib0Reader::read_var_uint() {
    uint64_t num = 0;
    unsigned shift = 0;
    while (true) {
        uint8_t r = read_u8();
        // Allows eight bytes, or 56 bits; a ninth fails even if its bits are zero. The final check
        // then narrows the result to 53 bits.
        if (shift >= 56) fail("integer out of range");
        num |= static_cast<uint64_t>(r & 0x7F) << shift;
        shift += 7;
        if (r < 0x80) break;
    }
    if (num > kMaxSafeInteger) fail("integer out of range");
    return num;
}

// The first byte holds six value bits, the sign and the continuation bit; later bytes hold seven
// bits each. C1 01 gives 1 + (1 << 6) = 65 with the sign set, so -65.
int64_t Lib0Reader::read_var_int() {
    uint8_t r = read_u8();
    uint64_t num = r & 0x3F;
    const bool negative = (r & 0x40) != 0;
    unsigned shift = 6;
    while (r & 0x80) {
        r = read_u8();
        if (shift >= 55) fail("integer out of range");
        num |= static_cast<uint64_t>(r & 0x7F) << shift;
        shift += 7;
    }
    if (num > kMaxSafeInteger) fail("integer out of range");
    // The magnitude is already capped at 2^53 - 1, so the cast and negation cannot overflow.
    return negative ? -static_cast<int64_t>(num) : static_cast<int64_t>(num);
}

std::span<const uint8_t> Lib0Reader::read_var_bytes() {
    uint64_t len = read_var_uint();
    check_count(len);
    return take(static_cast<size_t>(len));
}

std::string Lib0Reader::read_var_string() {
    auto bytes = read_var_bytes();
    std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text_utils::is_valid_utf8(s)) fail("invalid UTF-8 in string");
    return s;
}

size_t Lib0Reader::read_var_string_into(std::string& out) {
    auto bytes = read_var_bytes();
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::optional<size_t> units = text_utils::utf16_length(view);
    if (!units) fail("invalid UTF-8 in string");
    // Appends only after validation, so a bad string leaves out unchanged. "é" adds two bytes but
    // returns one unit.
    out.append(view);
    return *units;
}

double Lib0Reader::read_f32() {
    auto b = take(4);
    // The bytes are widened before shifting, since shifting a promoted int by 24 could overflow
    // its sign bit.
    uint32_t bits = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return static_cast<double>(std::bit_cast<float>(bits));
}

double Lib0Reader::read_f64() {
    auto b = take(8);
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[k];
    return std::bit_cast<double>(bits);
}

// Takes the full 64-bit range in two's complement, without the 2^53 limit of the variable-length
// integers.
int64_t Lib0Reader::read_i64() {
    auto b = take(8);
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[k];
    return static_cast<int64_t>(bits);
}

nlohmann::json Lib0Reader::read_any(int depth) {
    if (depth > kMaxValueDepth) fail("value nested too deeply");
    const uint8_t tag = read_u8();
    switch (tag) {
        case 127: return nlohmann::json(nlohmann::json::value_t::discarded);
        case 126: return nullptr;
        case 125: return read_var_int();
        case 124: return read_f32();
        case 123: return read_f64();
        case 122: return read_i64();
        case 121: return false;
        case 120: return true;
        case 119: return read_var_string();
        case 118: {
            uint64_t len = read_var_uint();
            check_count(len);
            nlohmann::json obj = nlohmann::json::object();
            for (uint64_t k = 0; k < len; ++k) {
                // The key precedes its value in the data, so it is read in its own statement. A
                // repeated key keeps the last value.
                std::string key = read_var_string();
                obj[key] = read_any(depth + 1);
            }
            return obj;
        }
        case 117: {
            uint64_t len = read_var_uint();
            check_count(len);
            nlohmann::json arr = nlohmann::json::array();
            for (uint64_t k = 0; k < len; ++k) arr.push_back(read_any(depth + 1));
            return arr;
        }
        case 116: {
            auto bytes = read_var_bytes();
            // Copies the bytes, because the span only points into the input.
            return nlohmann::json::binary(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        // An unknown tag gives no length to skip by, so decoding cannot continue past it.
        default: fail("unknown value tag " + std::to_string(tag));
    }
}

}  // namespace tlw::ydoc::detail
