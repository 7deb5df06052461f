/*
 * Reads minisign public keys and checks Ed25519 signatures against them through OpenSSL. Keys and
 * signatures both pass through file_text and lines_of, so plain text and base64 of the whole file
 * end up as the same trimmed, non-empty lines. verify_signature matches the key id, checks the
 * signature over the data, then checks a second signature over the first one plus the trusted
 * comment. The comment is returned only after both checks pass; refusals are thrown as Error.
 */
#include "updater/minisign.hpp"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "base/errors.hpp"

namespace tlw::updater {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// The returned views point into `text`, so its storage must outlive them; the callers keep it in a
// local string for this reason.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        if (!line.empty()) {
            out.push_back(line);
        }
        if (nl == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nl + 1);
    }
    return out;
}

// The text of a key or signature file: given as is, or as base64 of the whole file.
std::string file_text(std::string_view text) {
    text = trim(text);
    // A line break or the comment prefix marks text given as is. A single line without the prefix
    // may be a wrapped file or a bare key, and is tried as base64 below.
    if (text.find('\n') != std::string_view::npos || text.rfind("untrusted comment:", 0) == 0) {
        return std::string(text);
    }
    try {
        std::string decoded = base64_decode(text);
        // A bare key line also decodes without error, but to binary that lacks this prefix, so the
        // undecoded text is returned at the end.
        if (decoded.rfind("untrusted comment:", 0) == 0) {
            return decoded;
        }
    } catch (const Error&) {
    }
    return std::string(text);
}

// `signature` must point to 64 readable bytes; both calls rely on the length checks in
// verify_signature.
bool ed25519_verify(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> message,
                    const std::uint8_t* signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named here. A failed setup returns false, the
    // same answer as a mismatch.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return false;
    }
    // OpenSSL may return a negative number on errors other than a mismatch, which would count as
    // true if the result were not compared with 1.
    return EVP_DigestVerify(ctx.get(), signature, 64, message.data(), message.size()) == 1;
}

std::vector<std::uint8_t> blake2b512(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(64);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_blake2b512(), nullptr) != 1 || len != 64) {
        throw Error("signature check failed: BLAKE2b-512 is not available");
    }
    return out;
}

}  // namespace

std::string base64_decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    // Padding and white space are skipped wherever they stand, so wrapped lines decode as one run.
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            throw Error("invalid base64 text");
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        // Emits a byte as soon as eight bits are waiting. For "TQ==", 19 and 16 make 1232 in
        // twelve bits; shifting out the low four gives 77, "M", and those four bits are dropped at
        // the end.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

PublicKey parse_public_key(std::string_view text) {
    const std::string whole = file_text(text);
    auto lines = lines_of(whole);
    // Stays empty when there are only comment lines; that decodes to nothing and fails the length
    // check below.
    std::string_view key_line;
    for (auto line : lines) {
        if (line.rfind("untrusted comment:", 0) != 0) {
            key_line = line;
            break;
        }
    }
    std::string raw;
    try {
        raw = base64_decode(key_line);
    } catch (const Error&) {
        throw Error("invalid minisign pubkey: the key line is not base64");
    }
    // 42 bytes are two algorithm letters, an eight-byte key id and the 32-byte key, which the
    // copies below split at offsets 2 and 10.
    if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd') {
        throw Error("invalid minisign pubkey: expected an Ed25519 key of 42 bytes");
    }
    PublicKey key;
    std::copy(raw.begin() + 2, raw.begin() + 10, key.key_id.begin());
    std::copy(raw.begin() + 10, raw.end(), key.key.begin());
    return key;
}

std::string verify_signature(const PublicKey& key, std::span<const std::uint8_t> data, std::string_view signature) {
    // Must live until the return, since `lines` and `trusted` are views into it.
    const std::string whole = file_text(signature);
    auto lines = lines_of(whole);
    // untrusted comment, signature line, trusted comment, global signature
    if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
        lines[2].rfind("trusted comment: ", 0) != 0) {
        throw Error("signature is missing or not in the minisign format");
    }
    std::string sig;
    std::string global;
    try {
        sig = base64_decode(lines[1]);
        global = base64_decode(lines[3]);
    } catch (const Error&) {
        throw Error("signature is not valid base64");
    }
    // The signature line holds two algorithm letters, an eight-byte key id and 64 signature bytes,
    // 74 in all; the global line is a bare 64-byte signature.
    if (sig.size() != 74 || global.size() != 64) {
        throw Error("signature has the wrong length");
    }
    bool prehashed;
    // "Ed" signs the data itself, "ED" its BLAKE2b-512 digest.
    if (sig[0] == 'E' && sig[1] == 'd') {
        prehashed = false;
    } else if (sig[0] == 'E' && sig[1] == 'D') {
        prehashed = true;
    } else {
        throw Error("signature uses an unsupported algorithm");
    }
    // Tested before any verification so that a wrong key gets its own message instead of looking
    // like a damaged file.
    if (!std::equal(key.key_id.begin(), key.key_id.end(), reinterpret_cast<const std::uint8_t*>(sig.data()) + 2)) {
        throw Error("signature was made with a different key (key id mismatch); the pubkey does not match");
    }
    const auto* sig_bytes = reinterpret_cast<const std::uint8_t*>(sig.data()) + 10;
    // Declared outside the branch because `message` may view it until the check below.
    std::vector<std::uint8_t> digest;
    std::span<const std::uint8_t> message = data;
    if (prehashed) {
        digest = blake2b512(data);
        message = digest;
    }
    if (!ed25519_verify(key.key, message, sig_bytes)) {
        throw Error("signature verification failed: the file does not match its signature");
    }
    std::string_view trusted = lines[2].substr(std::string_view("trusted comment: ").size());
    // The global signature covers the 64 signature bytes followed by the comment without its
    // prefix, which ties the comment to this one signature.
    std::vector<std::uint8_t> covered(sig_bytes, sig_bytes + 64);
    covered.insert(covered.end(), trusted.begin(), trusted.end());
    if (!ed25519_verify(key.key, covered, reinterpret_cast<const std::uint8_t*>(global.data()))) {
        throw Error("signature verification failed: the trusted comment was altered");
    }
    return std::string(trusted);
}

}  // namespace tlw::updater
