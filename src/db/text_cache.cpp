/*
 * Holds decoded chapter texts under a byte limit, with a map for lookup and a list for recency.
 * Each map entry keeps an iterator to its own list node, so map, list and byte total must change
 * together. Results are shared pointers, so a dropped text lives on while a caller holds it.
 */
#include "db/text_cache.hpp"

#include <functional>
#include <string_view>

#include "ydoc/doc.hpp"
#include "ydoc/text.hpp"

namespace tlw::db {

namespace {

std::uint64_t fingerprint(std::span<const std::uint8_t> content) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// Computed again when an entry leaves, so a text must not change once it is stored.
std::size_t cost(const DecodedText& t) { return t.text.size() + sizeof(DecodedText); }

}  // namespace

FileStamp file_stamp(Connection& conn) { return {conn.total_changes(), query_int64(conn, "PRAGMA data_version")}; }

std::shared_ptr<const DecodedText> TextCache::text_of(std::int64_t id, std::span<const std::uint8_t> content) {
    const std::uint64_t hash = fingerprint(content);
    auto found = entries_.find(id);
    if (found != entries_.end()) {
        if (found->second.length == content.size() && found->second.hash == hash) {
            recent_.splice(recent_.begin(), recent_, found->second.recent);
            return found->second.text;
        }
        // The stale entry goes before decoding, so a failed decode leaves none for this row.
        forget(found);
    }
    auto decoded = std::make_shared<DecodedText>();
    {
        ydoc::Doc doc = ydoc::load_doc(content);
        decoded->text = ydoc::extract_text_with_breaks(doc);
    }
    decoded->words = ydoc::count_words_in_text(decoded->text);
    const std::size_t size = cost(*decoded);
    // Must precede the eviction loop, which would otherwise empty the cache for a text that cannot
    // fit.
    if (size > limit_) return decoded;  // answered, not kept
    while (bytes_ + size > limit_ && !recent_.empty()) forget(entries_.find(recent_.back()));
    recent_.push_front(id);
    entries_.emplace(id, Entry{content.size(), hash, decoded, recent_.begin()});
    bytes_ += size;
    return decoded;
}

std::shared_ptr<const DecodedText> TextCache::held(std::int64_t id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    return found->second.text;
}

void TextCache::clear() {
    // A stamp left behind would vouch for entries that are gone.
    checked_.reset();
    entries_.clear();
    recent_.clear();
    bytes_ = 0;
}

void TextCache::forget(std::unordered_map<std::int64_t, Entry>::iterator found) {
    bytes_ -= cost(*found->second.text);
    recent_.erase(found->second.recent);
    entries_.erase(found);
}

}  // namespace tlw::db
