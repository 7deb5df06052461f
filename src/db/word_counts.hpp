#pragma once
// Word counts of stored chapter documents, always taken from the stored bytes (so they lag behind
// unsaved edits). The counts of every chapter may come from the open project's text cache, which
// answers only for the very bytes just read. The rule is the word-count
// command's (ydoc::count_words_in_text over ydoc::extract_text_with_breaks), so tracked insertions
// are not counted and tracked deletions are.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "db/text_cache.hpp"

namespace tlw::db {

/// Words of one chapter document; empty bytes count 0. Throws tlw::Error with the decoding text
/// ("Failed to decode Y.Doc state: ..." or "Failed to apply Y.Doc update: ...").
std::uint64_t document_word_count(std::span<const std::uint8_t> content);

/// Words of any chapter row (live, in the bin or a version). Throws Error("Chapter not found") when no
/// row has the id, the decoding error, or DbError.
std::uint64_t chapter_word_count(Connection& conn, std::int64_t id);

/// (id, words) of every live chapter of the active book, in sort order. The first document that does
/// not decode fails the whole call with its decoding error (and a log warning naming the chapter, so
/// the author can find it, move it to the bin or save over it).
std::vector<std::pair<std::int64_t, std::uint64_t>> all_chapter_word_counts(Connection& conn);

/// The same, decoding only the documents `cache` does not hold for their stored bytes.
std::vector<std::pair<std::int64_t, std::uint64_t>> all_chapter_word_counts(Connection& conn, TextCache& cache);

}  // namespace tlw::db
