#pragma once
// asset_table — the shape of the front end embedded in the executable: one entry per file of the
// front end's build output, keyed "/" + its relative path, stored as one Brotli stream. The
// generated table (assets_table.cpp) is sorted by key, byte for byte.
#include <cstddef>

namespace tlw::shell {

struct EmbeddedAsset {
    const char* key;             // "/index.html", "/_app/immutable/…"
    const unsigned char* begin;  // the Brotli stream
    const unsigned char* end;
    const char* script_hashes;  // HTML only: "'sha256-…'" of each inline script, space-separated
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

}  // namespace tlw::shell
