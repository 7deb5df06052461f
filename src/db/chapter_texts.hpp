#pragma once
// The decoded plain text of every live chapter of the active book, through the open project's text
// cache: what the word counts read now and the commands that read the whole manuscript (scanning,
// search, analyses) read later. Documents are decoded only when the cache does not hold them for
// their stored bytes, and not even read while the file has not changed since the last full check.
#include <memory>
#include <vector>

#include "db/chapters.hpp"
#include "db/connection.hpp"
#include "db/text_cache.hpp"

namespace tlw::db {

struct ChapterText {
    Chapter chapter;  // as list_chapters_meta gives it: without its document
    std::shared_ptr<const DecodedText> text;
};

/// Every live chapter of the active book, in sort order, with its decoded text. The first document
/// that does not decode fails the whole call with its decoding error, after a log warning naming the
/// chapter (so the author can find it, move it to the bin or save over it).
std::vector<ChapterText> live_chapter_texts(Connection& conn, TextCache& cache);

}  // namespace tlw::db
