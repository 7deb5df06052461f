#pragma once
// assets — serving the embedded front end under the application origin: lookup and expansion of
// table entries, the single-page fallback to the entry document, the content type of each answer and
// the content security policy of documents. Uses no GTK: the scheme adapter calls it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace tlw::shell {

/// The one origin every window's pages come from.
inline constexpr std::string_view kAppOrigin = "tlw-app://localhost";
inline constexpr const char* kAppScheme = "tlw-app";

/// A constant table of Brotli streams sorted by key.
class AssetTable {
public:
    explicit AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}
    /// The table built into the executable.
    static AssetTable embedded();

    /// The entry with exactly this key, or null.
    const EmbeddedAsset* find(std::string_view key) const;
    /// The expanded bytes of the entry, or nothing when there is no such key or its stream is damaged.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

private:
    std::span<const EmbeddedAsset> entries_;
};

/// Expands one Brotli stream, feeding and collecting pieces of at most 4,096 bytes; nothing when
/// the stream is malformed or truncated.
std::optional<std::vector<std::uint8_t>> brotli_expand(const unsigned char* data, std::size_t size);

struct AssetAnswer {
    int status = 200;
    std::string content_type;
    std::string content_security_policy;  // documents only
    std::vector<std::uint8_t> body;
};

/// Answers one request URI of the application origin: the file, or the entry document for any
/// path that names none; status 500 "asset not found: PATH" only when even that is missing.
AssetAnswer resolve_asset(const AssetTable& table, std::string_view uri);

/// The content type for served bytes and the requested path: known leading bytes decide first
/// (except for ".svg"), then the path's ending; "text/html" for an ending not known.
std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view path);

/// Percent-decodes text; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

/// The policy for a document whose inline scripts have these hashes: scripts only from the
/// application itself, no plugins, no foreign frames.
std::string document_policy(std::string_view script_hashes);

}  // namespace tlw::shell
