/*
 * Turns a request address into an answer from a sorted table of compressed files. The address is
 * cut down to a decoded path, a few candidate keys are looked up in turn, and the first entry that
 * expands becomes the body. Its content type is judged from the expanded bytes and the requested
 * path, and HTML also gets a policy built from the script hashes stored with its entry. The table
 * is only read, so the lookups share no changing state, but they rely on its sort order.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "text_utils/ascii.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::shell {
namespace {

std::string_view key_of(const EmbeddedAsset& a) { return std::string_view(a.key); }

// The length check comes first, so an offset at the very end of the bytes gives false rather than
// a read past them.
bool starts_with_ci(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view prefix) {
    if (bytes.size() < at + prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text_utils::ascii_lower(static_cast<char>(bytes[at + i])) != text_utils::ascii_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// Tests fixed signatures at offset 0 and looks for markup last. RIFF is a container shared by
// several formats, so the four bytes at offset 8 decide between WAVE and WEBP; the size check of
// 12 covers that read. Scripts and style sheets have no signature here and are left to by_ending.
std::optional<std::string> sniff(std::span<const std::uint8_t> b) {
    if (starts_with(b, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts_with(b, "wOFF") || starts_with(b, "wOF2")) return "application/font-woff";
    if (b.size() >= 12 && starts_with(b, "RIFF") && std::memcmp(b.data() + 8, "WAVE", 4) == 0) return "audio/x-wav";
    if (b.size() >= 12 && starts_with(b, "RIFF") && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return "image/webp";
    if (starts_with(b, "\xff\xd8\xff")) return "image/jpeg";
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "image/gif";
    if (starts_with(b, "%PDF-")) return "application/pdf";
    if (starts_with(b, "OggS")) return "audio/ogg";
    if (starts_with(b, "ID3")) return "audio/mpeg";
    // The explicit length is needed because the signature begins with a zero byte, which would
    // otherwise end the literal at once.
    if (starts_with(b, std::string_view("\0asm", 4))) return "application/wasm";
    // A document is known by its markup, after any leading white space or byte-order mark.
    std::size_t i = starts_with(b, "\xef\xbb\xbf") ? 3 : 0;
    while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) {
        ++i;
    }
    for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<!--"}) {
        if (starts_with_ci(b, i, tag)) {
            return "text/html";
        }
    }
    return std::nullopt;
}

// Looks only at the last path segment, so a dot in a directory name does not count: "v1.2/readme"
// has no ending and gives "text/html", while "js/app.min.js" is matched on ".js".
std::string by_ending(std::string_view path) {
    static const std::pair<std::string_view, std::string_view> endings[] = {{".js", "text/javascript"},
                                                                            {".mjs", "text/javascript"},
                                                                            {".css", "text/css"},
                                                                            {".json", "application/json"},
                                                                            {".map", "application/json"},
                                                                            {".txt", "text/plain"},
                                                                            {".html", "text/html"},
                                                                            {".htm", "text/html"},
                                                                            {".svg", "image/svg+xml"},
                                                                            {".png", "image/png"},
                                                                            {".jpg", "image/jpeg"},
                                                                            {".jpeg", "image/jpeg"},
                                                                            {".gif", "image/gif"},
                                                                            {".webp", "image/webp"},
                                                                            {".ico", "image/vnd.microsoft.icon"},
                                                                            {".woff", "application/font-woff"},
                                                                            {".woff2", "application/font-woff"},
                                                                            {".ttf", "font/ttf"},
                                                                            {".otf", "font/otf"},
                                                                            {".wav", "audio/x-wav"},
                                                                            {".mp3", "audio/mpeg"},
                                                                            {".ogg", "audio/ogg"},
                                                                            {".wasm", "application/wasm"},
                                                                            {".xml", "application/xml"},
                                                                            {".pdf", "application/pdf"}};
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    // A name whose only dot comes first, such as ".profile", counts as having no ending.
    if (dot == std::string_view::npos || dot == 0) {
        return "text/html";
    }
    const std::string ext = text_utils::ascii_lower(name.substr(dot));
    for (const auto& [e, type] : endings) {
        if (e == ext) {
            return std::string(type);
        }
    }
    return "text/html";
}

// Gives -1 for anything but a hex digit, which percent_decode_lossy uses to tell a real escape
// from a stray percent sign.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The binary search needs the entries sorted by the same byte-wise order that string_view compares
// with; an entry out of order could be missed. It yields the first key not less than the one
// sought, hence the equality test. The pointer returned refers into the table's own storage, not
// to a copy.
const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const EmbeddedAsset& a, std::string_view k) { return key_of(a) < k; });
    if (it == entries_.end() || key_of(*it) != key) {
        return nullptr;
    }
    return &*it;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
    const EmbeddedAsset* a = find(key);
    if (!a) {
        return std::nullopt;
    }
    return brotli_expand(a->begin, static_cast<std::size_t>(a->end - a->begin));
}

// Feeds input only when the decoder asks for it and drains the output buffer after every step.
// Failures inside the loop break out instead of returning, so the decoder state is destroyed
// before the result is judged. Partial output is discarded unless the stream ended properly; an
// empty input therefore gives nothing.
std::optional<std::vector<std::uint8_t>> brotli_expand(const unsigned char* data, std::size_t size) {
    constexpr std::size_t kPiece = 4096;
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!st) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    // The compressed size is only a first guess for the capacity; the vector grows as pieces
    // arrive.
    out.reserve(size);
    std::uint8_t piece[kPiece];
    std::size_t fed = 0;
    std::size_t avail_in = 0;
    const std::uint8_t* next_in = data;
    BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
    while (true) {
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
            if (fed == size) {
                break;  // truncated
            }
            // For a stream of 10,000 bytes the pieces are 4,096, 4,096 and 1,808.
            avail_in = std::min(kPiece, size - fed);
            next_in = data + fed;
            fed += avail_in;
        }
        std::size_t avail_out = kPiece;
        std::uint8_t* next_out = piece;
        // The decoder moves both pointers and lowers both counts. When it stops because the output
        // piece is full, the unread input stays in next_in and avail_in for the next round, so
        // nothing is refilled then.
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.insert(out.end(), piece, next_out);
        if (r == BROTLI_DECODER_RESULT_SUCCESS || r == BROTLI_DECODER_RESULT_ERROR) {
            break;
        }
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in > 0) {
            break;  // cannot happen: the decoder asks for more only once it took everything
        }
    }
    BrotliDecoderDestroyInstance(st);
    if (r != BROTLI_DECODER_RESULT_SUCCESS) {
        return std::nullopt;
    }
    return out;
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A percent sign without two hex
// digits after it is kept as it stands: "a%20b%zz" becomes "a b%zz".
std::string percent_decode_lossy(std::string_view text) {
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            raw += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            raw += text[i];
        }
    }
    // Repair waits until all escapes are decoded, because one character may be spread over several
    // of them, as in "%C3%A9".
    return text_utils::to_valid_utf8(raw);
}

// The ".svg" ending is tested before the bytes because an SVG file is text that may open with a
// comment, which sniff would take for HTML.
std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view path) {
    if (text_utils::ascii_lower(path).ends_with(".svg")) {
        return "image/svg+xml";
    }
    if (auto t = sniff(bytes)) {
        return *t;
    }
    return by_ending(path);
}

// The hashes are appended to the script sources as given, so they must already be quoted and
// separated by spaces. With none, only 'self' remains and inline scripts are refused.
std::string document_policy(std::string_view script_hashes) {
    std::string script_src = "script-src 'self'";
    if (!script_hashes.empty()) {
        script_src += ' ';
        script_src += script_hashes;
    }
    // The e-book reading view unpacks the book in the page: its documents, style sheets and
    // pictures become blob addresses shown in a frame. Scripts stay limited to our own.
    return "default-src 'self'; " + script_src +
           "; style-src 'self' 'unsafe-inline' blob:; img-src 'self' data: blob: tlw: tlw-image:; "
           "font-src 'self' data: blob:; media-src 'self' data: blob:; "
           "connect-src 'self' tlw: tlw-image:; worker-src 'self' blob:; frame-src 'self' tlw: blob:; "
           "object-src 'none'; base-uri 'self'; form-action 'none'";
}

AssetAnswer resolve_asset(const AssetTable& table, std::string_view uri) {
    // A missing mark gives npos, the largest value, so the minimum is the earlier mark present, or
    // the whole address. Cutting before decoding keeps an escaped "%3F" as part of the path.
    std::string_view text = uri.substr(0, std::min(uri.find('?'), uri.find('#')));
    std::string_view raw_path;
    if (text.size() > kAppOrigin.size() && text.starts_with(kAppOrigin)) {
        raw_path = text.substr(kAppOrigin.size());
    }
    // Dropping one trailing slash makes "/about/" and "/about" look up the same keys, and leaves
    // the bare root empty so that it becomes index.html below.
    if (raw_path.ends_with('/')) {
        raw_path.remove_suffix(1);
    }
    std::string path = percent_decode_lossy(raw_path);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    // For "about" the keys tried are "/about", "/about.html", "/about/index.html" and finally
    // "/index.html". The order matters: an exact file wins over a page of the same name.
    std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
    for (const auto& candidate : candidates) {
        std::string key = candidate.starts_with('/') ? candidate : "/" + candidate;
        const EmbeddedAsset* entry = table.find(key);
        if (!entry) {
            continue;
        }
        auto bytes = brotli_expand(entry->begin, static_cast<std::size_t>(entry->end - entry->begin));
        // A damaged stream counts as a missing entry, so the search goes on to the next candidate.
        if (!bytes) {
            continue;
        }
        AssetAnswer a;
        // The test is on the key that matched, not on the requested path, so a fallback to the
        // entry document also gets its policy.
        if (key.ends_with(".html")) {
            std::string s = text_utils::to_valid_utf8(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
            bytes->assign(s.begin(), s.end());
            // An entry may carry a null hash pointer, which must not reach a string_view; the
            // empty string stands in for it.
            a.content_security_policy = document_policy(entry->script_hashes ? entry->script_hashes : "");
        }
        // The type has to be worked out before the next line moves the bytes away.
        a.content_type = content_type_for(*bytes, path);
        a.body = std::move(*bytes);
        return a;
    }
    AssetAnswer missing;
    missing.status = 500;
    missing.content_type = "text/plain";
    std::string msg = "asset not found: " + path;
    missing.body.assign(msg.begin(), msg.end());
    return missing;
}

}  // namespace tlw::shell
