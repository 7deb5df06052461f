#pragma once
// Reads the primitive encodings of the update format: variable-length integers, strings, floats
// and tagged values. Every read checks the remaining length first; a failure throws DecodeFailure.
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace tlw::ydoc::detail {

/// Thrown by the readers below; the message follows "Failed to decode Y.Doc state: ".
struct DecodeFailure {
    std::string message;
};

/// Largest integer the writer represents exactly (2^53 - 1).
inline constexpr uint64_t kMaxSafeInteger = (uint64_t{1} << 53) - 1;

class Lib0Reader {
public:
    explicit Lib0Reader(std::span<const uint8_t> bytes) : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    size_t remaining() const { return static_cast<size_t>(end_ - pos_); }
    /// One byte.
    uint8_t read_u8();
    /// Unsigned variable-length integer, at most 2^53 - 1.
    uint64_t read_var_uint();
    /// Signed variable-length integer (sign in bit 6 of the first byte).
    int64_t read_var_int();
    /// A length-prefixed byte run.
    std::span<const uint8_t> read_var_bytes();
    /// A length-prefixed UTF-8 string, validated strictly.
    std::string read_var_string();
    /// A length-prefixed UTF-8 string, validated, appended to out; returns its length in UTF-16 units.
    size_t read_var_string_into(std::string& out);
    /// Big-endian IEEE floats and a big-endian signed 64-bit integer.
    double read_f32();
    double read_f64();
    int64_t read_i64();
    /// A tagged value; undefined reads as a discarded json value.
    nlohmann::json read_any(int depth = 0);
    /// Checks that a claimed element count can still be present (each element takes a byte).
    void check_count(uint64_t count) const;

private:
    [[noreturn]] static void fail(std::string message);
    std::span<const uint8_t> take(size_t n);

    const uint8_t* pos_;
    const uint8_t* end_;
};

}  // namespace tlw::ydoc::detail
