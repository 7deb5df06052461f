/*
 * Counts words for one document, one chapter or a list of chapters as pairs of id and count. One
 * overload for the list decodes each document anew, the other takes counts from cached texts.
 */
#include "db/word_counts.hpp"

#include "base/errors.hpp"
#include "db/chapter_texts.hpp"
#include "db/chapters.hpp"
#include "db/log.hpp"
#include "ydoc/doc.hpp"
#include "ydoc/text.hpp"

namespace tlw::db {

// TextCache::text_of extracts and counts with the same two calls; change both together or cached
// and uncached counts will differ.
std::uint64_t document_word_count(std::span<const std::uint8_t> content) {
    ydoc::Doc doc = ydoc::load_doc(content);
    return ydoc::count_words_in_text(ydoc::extract_text_with_breaks(doc));
}

std::uint64_t chapter_word_count(Connection& conn, std::int64_t id) {
    auto chapter = get_chapter(conn, id);
    if (!chapter) {
        throw Error("Chapter not found");
    }
    return document_word_count(chapter->content);
}

namespace {

template <class Count>
std::vector<std::pair<std::int64_t, std::uint64_t>> count_every_chapter(Connection& conn, Count count) {
    std::vector<Chapter> chapters = list_chapters(conn);
    std::vector<std::pair<std::int64_t, std::uint64_t>> out;
    out.reserve(chapters.size());
    for (const Chapter& chapter : chapters) {
        try {
            out.emplace_back(chapter.id, count(chapter));
        } catch (const Error& e) {
            // Logs the id while it is at hand, then passes the same exception on. The counts
            // gathered so far are lost: one unreadable chapter fails the whole call.
            log(LogLevel::Warn, "tlw::db",
                "[chapters] chapter " + std::to_string(chapter.id) + " cannot be read: " + e.what());
            throw;
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::int64_t, std::uint64_t>> all_chapter_word_counts(Connection& conn) {
    return count_every_chapter(conn, [](const Chapter& c) { return document_word_count(c.content); });
}

std::vector<std::pair<std::int64_t, std::uint64_t>> all_chapter_word_counts(Connection& conn, TextCache& cache) {
    std::vector<std::pair<std::int64_t, std::uint64_t>> out;
    // The words were counted when the text was decoded, so this loop only copies numbers.
    for (const ChapterText& c : live_chapter_texts(conn, cache)) out.emplace_back(c.chapter.id, c.text->words);
    return out;
}

}  // namespace tlw::db
