// Word counts: of a text (no project needed), of one stored chapter, and of every live chapter of
// the active book, all by the same word rule.
#include "db/word_counts.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "ydoc/text.hpp"

namespace tlw {
namespace {

Reply count_words(const States&, const args::CountWords& a) { return json(ydoc::count_words_in_text(a.text)); }

Reply get_chapter_word_count(const States& s, const args::GetChapterWordCount& a) {
    auto project = lock_project(s);
    return json(db::chapter_word_count(*project, a.id));
}

Reply get_all_chapter_word_counts(const States& s, const args::GetAllChapterWordCounts&) {
    auto project = lock_project(s);
    auto texts = s.app->texts.lock();
    json out = json::array();
    for (const auto& [id, words] : db::all_chapter_word_counts(*project, *texts)) {
        out.push_back(json::array({id, words}));
    }
    return out;
}

}  // namespace

void register_word_counts_commands(CommandRegistry& r) {
    r.add("count_words", count_words);
    r.add("get_chapter_word_count", get_chapter_word_count);
    r.add("get_all_chapter_word_counts", get_all_chapter_word_counts);
}

}  // namespace tlw
