#pragma once
// Decoded text of stored chapter documents, kept while a project is open so that the commands that
// read every chapter (the word counts now; the scanner, search and analyses later) decode each
// document once. An entry is found by the chapter's row id and a fingerprint of the bytes just read
// from the row (their length and a 64-bit hash): a save, a promoted version, or any other change of
// the bytes misses and decodes afresh, so the answer always belongs to the bytes the caller holds.
// The open project holds one cache, emptied whenever a project is opened or closed. Its memory is
// bounded by a byte limit (kTextCacheBytes by default); the least recently used entries leave first.
//
// Reading every document only to fingerprint it costs more than the counting itself once the texts
// are held. So a caller that has just checked every live chapter records the file's change stamp
// (`FileStamp`: the connection's own writes and other connections' commits); while the stamp is
// unchanged no row can have changed, and the entries for those chapters stand without a re-read.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "db/connection.hpp"

namespace tlw::db {

/// One chapter document read as plain text (paragraphs apart by blank lines, tracked insertions
/// left out) and its words.
struct DecodedText {
    std::string text;
    std::uint64_t words = 0;
};

/// What changes whenever anything in the file changes: rows written through this connection and
/// commits by any other connection (SQLite's data version).
struct FileStamp {
    std::int64_t own_changes = 0;
    std::int64_t data_version = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file behind `conn` now.
FileStamp file_stamp(Connection& conn);

class TextCache {
public:
    /// Default bound on the text held: a long manuscript's text several times over.
    static constexpr std::size_t kTextCacheBytes = 64u << 20;

    explicit TextCache(std::size_t limit_bytes = kTextCacheBytes) : limit_(limit_bytes) {}

    /// The decoded text of row `id` holding `content`; decoded now unless held for those bytes.
    /// Throws tlw::Error with the decoding text; a failed decode leaves nothing behind.
    std::shared_ptr<const DecodedText> text_of(std::int64_t id, std::span<const std::uint8_t> content);

    /// The entry held for row `id` as last checked, without looking at its bytes; null when none.
    /// Only for a caller that knows from `checked_at` that the file has not changed since.
    std::shared_ptr<const DecodedText> held(std::int64_t id);

    /// Records that every live chapter's entry was checked against the file as it was at `stamp`.
    void mark_checked(FileStamp stamp) { checked_ = stamp; }
    /// True when the last full check happened at `stamp`.
    bool checked_at(FileStamp stamp) const { return checked_ && *checked_ == stamp; }

    /// Forgets every entry.
    void clear();

    std::size_t entries() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::uint64_t length = 0;
        std::uint64_t hash = 0;
        std::shared_ptr<const DecodedText> text;
        std::list<std::int64_t>::iterator recent;  // position in recent_
    };

    void forget(std::unordered_map<std::int64_t, Entry>::iterator found);

    std::unordered_map<std::int64_t, Entry> entries_;
    std::list<std::int64_t> recent_;  // most recently used first
    std::size_t limit_;
    std::size_t bytes_ = 0;
    std::optional<FileStamp> checked_;
};

}  // namespace tlw::db
