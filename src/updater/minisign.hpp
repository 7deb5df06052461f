#pragma once
// updater/minisign — checks detached signatures in the minisign format with Ed25519: the legacy
// form ("Ed", signature over the file) and the prehashed form ("ED", signature over the file's
// BLAKE2b-512). The key id must match, and the global signature must cover the signature and the
// trusted comment, so neither can be swapped. Every refusal is an Error whose text says the
// signature could not be verified.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tlw::updater {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

/// Reads a public key given as base64 of the whole key file (comment line and key line), as the
/// key file's text itself, or as the bare key line. Throws Error ("invalid minisign pubkey ...").
PublicKey parse_public_key(std::string_view text);

/// Verifies `data` against a signature file's text (or base64 of it); returns the trusted comment.
/// Throws Error naming the failure ("signature ...").
std::string verify_signature(const PublicKey& key, std::span<const std::uint8_t> data, std::string_view signature);

/// Standard base64 decoding; whitespace is ignored. Throws Error on other characters.
std::string base64_decode(std::string_view text);

}  // namespace tlw::updater
