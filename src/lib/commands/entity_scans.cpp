// What the manuscript says of the story bible's entities: every reference to one entity, proposals
// of new entities, and the places where two entities meet or one appears without the other. Each
// command holds the project for its whole run and reads chapter text through the open project's
// cache of decoded texts; one chapter that does not decode fails the whole command.
#include <algorithm>

#include "db/chapter_texts.hpp"
#include "db/entities.hpp"
#include "db/words.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "scanner/candidates.hpp"
#include "scanner/references.hpp"
#include "scanner/relationships.hpp"
#include "scanner/scanner.hpp"
#include "text_utils/utf8.hpp"

namespace tlw {
namespace {

// The first entity in the story bible's order with `id`, or null.
const db::Entity* find_entity(const std::vector<db::Entity>& entities, std::int64_t id) {
    // The pointer returned below points into the caller's vector, so it is good only while that
    // vector lives unchanged. The commands keep theirs in a const local for the whole run.
    auto found = std::find_if(entities.begin(), entities.end(), [&](const db::Entity& e) { return e.id == id; });
    return found == entities.end() ? nullptr : &*found;
}

Reply find_references(const States& s, const args::FindReferences& a) {
    auto project = lock_project(s);
    const std::vector<db::Entity> entities = db::list_entities(*project);
    const db::Entity* entity = find_entity(entities, a.entity_id);
    // Thrown before the matcher reads the entity and before any chapter text is touched.
    if (!entity) throw Error("Entity not found");
    // Built once and used for every chapter, since the terms depend on the entity alone.
    const scanner::TermMatcher matcher(scanner::reference_terms(*entity));
    // Taken after the project lock, in the same order in all three scans that read text; a command
    // taking them the other way round could deadlock with these. It is held until the reply is
    // built, because the loop reads the cached texts through pointers.
    auto texts = s.app->texts.lock();

    std::uint64_t total = 0;
    json by_chapter = json::array();
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        // Matching and grouping both work on this one string of code points, so they share the
        // same positions. Mixing in byte offsets from the UTF-8 text would go wrong after the
        // first non-ASCII character.
        const std::u32string chars = text_utils::to_chars(text->text);
        const auto mentions = matcher.mentions(chars);
        // Chapters without a mention are left out of the reply, so an entity never mentioned gives
        // a total of 0 and an empty `by_chapter`.
        if (mentions.empty()) continue;
        // Counts mentions and not the grouped references: 3 mentions in one chapter and 2 in
        // another give 5, however they are grouped below.
        total += mentions.size();
        json references = json::array();
        for (const auto& r : scanner::group_references(chapter.id, chapter.title, chars, mentions))
            references.push_back(scanner::to_json(r));
        json one = json::object();
        one["chapter_id"] = chapter.id;
        one["chapter_title"] = chapter.title;
        one["references"] = std::move(references);
        by_chapter.push_back(std::move(one));
    }
    json out = json::object();
    out["entity_id"] = entity->id;
    out["entity_name"] = entity->name;
    out["total"] = total;
    out["by_chapter"] = std::move(by_chapter);
    return out;
}

// Proposes new entities. One tally runs over all live chapters and is given, with each text, the
// places where existing entities are mentioned.
Reply detect_entities(const States& s, const args::DetectEntities& a) {
    auto project = lock_project(s);
    const std::vector<db::Entity> entities = db::list_entities(*project);
    const scanner::KnownSet known = scanner::build_known_set(entities, db::list_ignored_words(*project));
    const scanner::TermMatcher matcher(scanner::build_terms_filtered(entities, false));
    auto texts = s.app->texts.lock();

    scanner::CandidateTally tally(known);
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        const std::u32string chars = text_utils::to_chars(text->text);
        tally.add_chapter(chapter.id, chapter.title, chars, matcher.mentions(chars));
    }
    json out = json::array();
    // Asked for only after the last chapter, so `min_count` is applied to the tally of the whole
    // manuscript and not chapter by chapter.
    for (const auto& c : tally.result(a.min_count)) out.push_back(scanner::to_json(c));
    return out;
}

// Tests one word against the same known set that detect_entities builds from the entities and the
// ignored words. It reads no chapter text, so it does not take the text lock.
Reply check_word(const States& s, const args::CheckWord& a) {
    auto project = lock_project(s);
    const std::vector<db::Entity> entities = db::list_entities(*project);
    const scanner::KnownSet known = scanner::build_known_set(entities, db::list_ignored_words(*project));
    return json(scanner::is_unknown_candidate(a.word, known));
}

Reply relationship_search(const States& s, const args::RelationshipSearch& a) {
    auto project = lock_project(s);
    const std::vector<db::Entity> entities = db::list_entities(*project);
    const db::Entity* entity_a = find_entity(entities, a.entity_a_id);
    // A is checked before B, so when both are missing the error names A.
    if (!entity_a) throw Error("Entity A not found");
    const db::Entity* entity_b = find_entity(entities, a.entity_b_id);
    if (!entity_b) throw Error("Entity B not found");
    // Each entity gets a matcher of its own, so the mentions of A and B stay in separate lists for
    // the comparison.
    const scanner::TermMatcher matcher_a(scanner::build_terms_filtered({*entity_a}, false));
    const scanner::TermMatcher matcher_b(scanner::build_terms_filtered({*entity_b}, false));
    const std::string& search_type = a.search_type;
    const std::uint64_t max_distance = a.max_distance;
    auto texts = s.app->texts.lock();

    std::vector<scanner::RelationshipResult> hits;
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        const std::u32string chars = text_utils::to_chars(text->text);
        const auto mentions_a = matcher_a.mentions(chars);
        // Only a missing A skips the chapter. One with A but without B must still go on, because a
        // search may ask where one appears without the other. B is not matched at all in chapters
        // without A.
        if (mentions_a.empty()) continue;
        scanner::relationship_hits(chapter.id, chapter.title, chars, mentions_a, matcher_b.mentions(chars), search_type,
                                   max_distance, hits);
    }
    // Hits from all chapters are collected first, so the order by distance runs across the whole
    // manuscript and not within each chapter.
    scanner::sort_by_distance(hits);
    json out = json::array();
    // Moves each hit into its JSON, so `hits` must not be read after this loop.
    for (auto& h : hits) out.push_back(scanner::to_json(std::move(h)));
    return out;
}

}  // namespace

void register_entity_scan_commands(CommandRegistry& r) {
    r.add("find_references", find_references);
    r.add("detect_entities", detect_entities);
    r.add("check_word", check_word);
    r.add("relationship_search", relationship_search);
}

}  // namespace tlw
