// Entity mentions: in a text the editor sends, counted per chapter of the active book, and two
// diagnostics (the search terms, a slice of a chapter's plain text). Each command holds the project
// for its whole run; chapter text comes through the open project's cache of decoded texts.
#include <unordered_map>

#include "db/chapter_texts.hpp"
#include "db/chapters.hpp"
#include "db/entities.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "scanner/scanner.hpp"
#include "text_utils/utf8.hpp"

namespace tlw {
namespace {

Reply scan_text(const States& s, const args::ScanText& a) {
    auto project = lock_project(s);
    const auto terms = scanner::build_terms_filtered(db::list_entities(*project), true);
    json out = json::array();
    for (const scanner::Match& m : scanner::scan_plain(a.text, terms)) out.push_back(scanner::to_json(m));
    return out;
}

Reply scan_all_chapters(const States& s, const args::ScanAllChapters&) {
    auto project = lock_project(s);
    const std::vector<db::Entity> entities = db::list_entities(*project);
    const scanner::TermMatcher matcher(scanner::build_terms_filtered(entities, true));
    auto texts = s.app->texts.lock();

    json out = json::array();
    std::unordered_map<std::int64_t, std::uint64_t> counts;
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        const auto mentions = matcher.mentions(text_utils::to_chars(text->text));
        counts.clear();
        for (const scanner::Mention& m : mentions) ++counts[matcher.terms()[m.term].entity_id];
        // Entities in the story bible's order (any order would do; this one is stable).
        json entity_counts = json::array();
        for (const db::Entity& e : entities) {
            auto found = counts.find(e.id);
            if (found == counts.end()) continue;
            entity_counts.push_back(
                json{{"entity_id", e.id}, {"entity_name", e.name}, {"color", e.color}, {"count", found->second}});
        }
        out.push_back(json{{"chapter_id", chapter.id},
                           {"entity_counts", std::move(entity_counts)},
                           {"total", static_cast<std::uint64_t>(mentions.size())}});
    }
    return out;
}

Reply debug_search_terms(const States& s, const args::DebugSearchTerms&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const scanner::SearchTerm& t : scanner::build_terms_filtered(db::list_entities(*project), false)) {
        out.push_back(t.entity_name + ": " + t.term + " (" + t.entity_type + ")");
    }
    return out;
}

Reply debug_stripped_text(const States& s, const args::DebugStrippedText& a) {
    auto project = lock_project(s);
    const auto chapter = db::get_chapter(*project, a.chapter_id);
    if (!chapter) throw Error("Chapter not found");
    auto texts = s.app->texts.lock();
    const auto text = scanner::chapter_plain_text(*chapter, *texts);
    return json(scanner::stripped_text_report(text_utils::to_chars(text->text), a.start, a.length));
}

}  // namespace

void register_scanner_commands(CommandRegistry& r) {
    r.add("scan_text", scan_text);
    r.add("scan_all_chapters", scan_all_chapters);
    r.add("debug_search_terms", debug_search_terms);
    r.add("debug_stripped_text", debug_stripped_text);
}

}  // namespace tlw
