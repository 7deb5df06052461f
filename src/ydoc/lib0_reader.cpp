#include "ydoc/lib0_reader.hpp"

#include <bit>
#include <cstring>

namespace tlw::ydoc::detail {

namespace {

constexpr int kMaxValueDepth = 1000;

bool validate_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t need;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) <= need) return false;
        for (size_t k = 1; k <= need; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if (need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        p += need + 1;
    }
    return true;
}

}  // namespace

bool utf8_to_utf16(std::string_view in, std::u16string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    const size_t start = out.size();
    out.resize(start + in.size());  // UTF-16 never needs more units than UTF-8 has bytes
    char16_t* w = out.data() + start;
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            *w++ = c;
            ++p;
            continue;
        }
        size_t need;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) <= need) return false;
        for (size_t k = 1; k <= need; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if (need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *w++ = static_cast<char16_t>(cp);
        }
        p += need + 1;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return true;
}

void append_utf16_as_utf8(std::u16string_view in, std::string& out) {
    const size_t n = in.size();
    size_t ascii = 0;
    while (ascii < n && in[ascii] < 0x80) ++ascii;
    const size_t at = out.size();
    out.resize(at + ascii);
    for (size_t i = 0; i < ascii; ++i) out[at + i] = static_cast<char>(in[i]);
    for (size_t i = ascii; i < n; ++i) {
        uint32_t cp = in[i];
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

void Lib0Reader::fail(std::string message) { throw DecodeFailure{std::move(message)}; }

std::span<const uint8_t> Lib0Reader::take(size_t n) {
    if (n > remaining()) fail("unexpected end of data");
    std::span<const uint8_t> out(pos_, n);
    pos_ += n;
    return out;
}

void Lib0Reader::check_count(uint64_t count) const {
    if (count > remaining()) fail("unexpected end of data");
}

uint8_t Lib0Reader::read_u8() {
    if (pos_ == end_) fail("unexpected end of data");
    return *pos_++;
}

uint64_t Lib0Reader::read_var_uint() {
    uint64_t num = 0;
    unsigned shift = 0;
    while (true) {
        uint8_t r = read_u8();
        if (shift >= 56) fail("integer out of range");
        num |= static_cast<uint64_t>(r & 0x7F) << shift;
        shift += 7;
        if (r < 0x80) break;
    }
    if (num > kMaxSafeInteger) fail("integer out of range");
    return num;
}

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
    if (!validate_utf8(s)) fail("invalid UTF-8 in string");
    return s;
}

size_t Lib0Reader::read_var_string_utf16(std::u16string& out) {
    auto bytes = read_var_bytes();
    const size_t before = out.size();
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!utf8_to_utf16(view, out)) {
        out.resize(before);
        fail("invalid UTF-8 in string");
    }
    return out.size() - before;
}

double Lib0Reader::read_f32() {
    auto b = take(4);
    uint32_t bits = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return static_cast<double>(std::bit_cast<float>(bits));
}

double Lib0Reader::read_f64() {
    auto b = take(8);
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[k];
    return std::bit_cast<double>(bits);
}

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
            return nlohmann::json::binary(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        default: fail("unknown value tag " + std::to_string(tag));
    }
}

}  // namespace tlw::ydoc::detail
