#include "db/chapter_texts.hpp"

#include <string>

#include "base/errors.hpp"
#include "db/log.hpp"

namespace tlw::db {

namespace {

// The texts of the chapters listed, all from the cache, or none when any has left it (for its size
// limit): then everything is checked again.
bool all_held(TextCache& cache, std::vector<ChapterText>& out) {
    for (ChapterText& c : out) {
        c.text = cache.held(c.chapter.id);
        if (!c.text) return false;
    }
    return true;
}

}  // namespace

std::vector<ChapterText> live_chapter_texts(Connection& conn, TextCache& cache) {
    // Taken before reading: a commit by another process while we read changes it, so the next call
    // checks again.
    const FileStamp stamp = file_stamp(conn);
    std::vector<ChapterText> out;
    if (cache.checked_at(stamp)) {
        for (Chapter& c : list_chapters_meta(conn)) out.push_back({std::move(c), nullptr});
        if (all_held(cache, out)) return out;
        out.clear();
    }
    for (Chapter& c : list_chapters(conn)) {
        try {
            auto text = cache.text_of(c.id, c.content);
            c.content = {};
            out.push_back({std::move(c), std::move(text)});
        } catch (const Error& e) {
            log(LogLevel::Warn, "tlw::db",
                "[chapters] chapter " + std::to_string(c.id) + " cannot be read: " + e.what());
            throw;
        }
    }
    cache.mark_checked(stamp);
    return out;
}

}  // namespace tlw::db
