// Text search over every chapter of the active book, in all text or in quoted speech only. Each
// command holds the project for its whole run; the pattern is built before any chapter is read, so
// an invalid one fails even in a book without chapters, and chapter text comes through the open
// project's cache of decoded texts.
#include "scanner/text_search.hpp"
#include "db/chapter_texts.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply text_search(const States& s, const args::TextSearch& a) {
    auto project = lock_project(s);
    const std::string& query = a.query;
    scanner::TextSearchResponse response;
    if (query.empty()) return scanner::to_json(response);
    auto regex = scanner::build_search_regex(query, a.case_sensitive, a.whole_word, a.use_regex, a.fuzzy);
    const bool merge = a.merge_nearby;
    auto texts = s.app->texts.lock();
    const std::vector<db::ChapterText> chapters = db::live_chapter_texts(*project, *texts);
    // The time limit is the matching's own: decoding chapters the cache did not hold yet is not counted.
    regex.set_deadline(std::chrono::steady_clock::now() + scanner::kSearchTimeLimit);
    for (const auto& [chapter, text] : chapters) {
        scanner::add_chapter_results(response, chapter.id, chapter.title, text->text, regex, merge);
    }
    return scanner::to_json(response);
}

Reply dialogue_search(const States& s, const args::DialogueSearch& a) {
    auto project = lock_project(s);
    const std::string& query = a.query;
    json out = json::array();
    if (query.empty()) return out;
    auto regex = scanner::build_search_regex(query, a.case_sensitive, a.whole_word, a.use_regex, a.fuzzy);
    std::vector<scanner::DialogueResult> results;
    auto texts = s.app->texts.lock();
    const std::vector<db::ChapterText> chapters = db::live_chapter_texts(*project, *texts);
    regex.set_deadline(std::chrono::steady_clock::now() + scanner::kSearchTimeLimit);
    for (const auto& [chapter, text] : chapters) {
        scanner::add_dialogue_results(results, chapter.id, chapter.title, text->text, regex);
    }
    for (const scanner::DialogueResult& r : results) out.push_back(scanner::to_json(r));
    return out;
}

}  // namespace

void register_text_search_commands(CommandRegistry& r) {
    r.add("text_search", text_search);
    r.add("dialogue_search", dialogue_search);
}

}  // namespace tlw
