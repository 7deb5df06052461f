// Time section commands of the story bible: the sections of chapters as the chapter readers cut
// them, the author's story order of a book's sections, where an entity's markers stand among the
// sections, and the entity's state resolved in story time. Sections and marker positions come only
// from the readers (ydoc), decoded afresh on every call; each chapter is decoded at most once.
#include <set>

#include "db/chapters.hpp"
#include "db/state_markers.hpp"
#include "db/state_resolution.hpp"
#include "db/time_section_order.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "ydoc/doc.hpp"
#include "ydoc/time_sections.hpp"

namespace tlw {
namespace {

std::set<std::int64_t> chapters_of(const std::vector<db::StateMarker>& markers) {
    std::set<std::int64_t> out;
    for (const auto& m : markers) {
        out.insert(m.chapter_id);
    }
    return out;
}

// Decodes, in book order, the live chapters of the active book (only those whose id is in `only`,
// when given) and hands each to visit(chapter without content, document). Documents are read one at
// a time by id: the book's list is read without them, which spares sorting every document.
template <class Visit>
void visit_live_chapters(db::Connection& conn, const std::set<std::int64_t>* only, Visit visit) {
    if (only && only->empty()) {
        return;
    }
    for (const auto& meta : db::list_chapters_meta(conn)) {
        if (only && !only->contains(meta.id)) {
            continue;
        }
        auto chapter = db::get_chapter(conn, meta.id);
        if (chapter) {
            visit(meta, ydoc::load_doc(chapter->content));
        }
    }
}

Reply get_chapter_time_sections(const States& s, const args::GetChapterTimeSections& a) {
    auto project = lock_project(s);
    auto chapter = db::get_chapter(*project, a.chapter_id);
    if (!chapter) {
        throw Error("Chapter not found");
    }
    json out = json::array();
    for (const auto& section : ydoc::extract_time_sections(ydoc::load_doc(chapter->content))) {
        out.push_back(json(section));
    }
    return out;
}

Reply get_all_time_sections(const States& s, const args::GetAllTimeSections&) {
    auto project = lock_project(s);
    // Plain (sorted) JSON objects: this answer's keys come in alphabetical order at both levels.
    nlohmann::json out = nlohmann::json::array();
    visit_live_chapters(*project, nullptr, [&out](const db::Chapter& chapter, const ydoc::Doc& doc) {
        out.push_back(nlohmann::json{{"chapter_id", chapter.id},
                                     {"chapter_title", chapter.title},
                                     {"sections", ydoc::extract_time_sections(doc)},
                                     {"sort_order", chapter.sort_order}});
    });
    return json(out);
}

Reply get_time_section_order(const States& s, const args::GetTimeSectionOrder&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& row : db::get_time_section_order(*project)) {
        out.push_back(db::to_json(row));
    }
    return out;
}

Reply save_time_section_order(const States& s, const args::SaveTimeSectionOrder& a) {
    auto project = lock_project(s);
    std::vector<db::TimeSectionOrderEntry> entries;
    for (const auto& [chapter_id, section_index, label, story_order] : a.entries) {
        entries.push_back(db::TimeSectionOrderEntry{chapter_id, section_index, label, story_order});
    }
    db::save_time_section_order(*project, entries);
    return json(nullptr);
}

Reply reset_time_section_order(const States& s, const args::ResetTimeSectionOrder&) {
    auto project = lock_project(s);
    db::reset_time_section_order(*project);
    return json(nullptr);
}

Reply get_entity_marker_sections(const States& s, const args::GetEntityMarkerSections& a) {
    auto project = lock_project(s);
    const auto markers = db::get_entity_markers(*project, a.entity_id);
    json out = json::array();
    const auto wanted = chapters_of(markers);
    visit_live_chapters(*project, &wanted, [&out](const db::Chapter& chapter, const ydoc::Doc& doc) {
        for (const auto& p : ydoc::locate_state_markers_in_sections(doc)) {
            out.push_back(json::array({p.state_id, chapter.id, static_cast<std::int64_t>(p.section_index)}));
        }
    });
    return out;
}

void add_marker_positions(db::MarkerPositions& positions, std::int64_t chapter_id, const ydoc::Doc& doc) {
    for (const auto& p : ydoc::locate_state_markers_in_sections(doc)) {
        positions[p.state_id] = db::SectionKey{chapter_id, static_cast<std::int64_t>(p.section_index)};
    }
}

Reply resolve_entity_state_at(const States& s, const args::ResolveEntityStateAt& a) {
    auto project = lock_project(s);
    auto& conn = *project;
    const std::int64_t entity_id = a.entity_id;
    const std::int64_t target_chapter = a.target_chapter_id;
    const std::int64_t target_section = a.target_section_index;

    const auto saved = db::get_time_section_order(conn);
    const auto markers = db::get_entity_markers(conn, entity_id);
    const auto marker_chapters = chapters_of(markers);
    db::OrderMap order;
    db::MarkerPositions positions;
    if (!saved.empty()) {
        // A saved order is used alone: sections without a row have no order value, and only the
        // chapters holding the entity's markers are read.
        for (const auto& row : saved) {
            order[{row.chapter_id, row.section_index}] = row.story_order;
        }
        visit_live_chapters(conn, &marker_chapters, [&positions](const db::Chapter& chapter, const ydoc::Doc& doc) {
            add_marker_positions(positions, chapter.id, doc);
        });
    } else {
        // Every live chapter is read for the default order; those holding markers give their marker
        // positions from the same decoding.
        visit_live_chapters(conn, nullptr, [&](const db::Chapter& chapter, const ydoc::Doc& doc) {
            const std::int64_t sections = ydoc::count_time_sections(doc);
            for (std::int64_t index = 0; index < sections; ++index) {
                order[{chapter.id, index}] = db::default_order_value(chapter.sort_order, index);
            }
            if (marker_chapters.contains(chapter.id)) {
                add_marker_positions(positions, chapter.id, doc);
            }
        });
    }

    std::int64_t target_order = 0;
    if (auto it = order.find({target_chapter, target_section}); it != order.end()) {
        target_order = it->second;
    } else {
        target_order =
            db::default_order_value(db::chapter_sort_order(conn, target_chapter).value_or(0), target_section);
    }
    return db::to_json(db::resolve_entity_state(conn, entity_id, positions, order, target_order));
}

}  // namespace

void register_time_sections_commands(CommandRegistry& r) {
    r.add("get_chapter_time_sections", get_chapter_time_sections);
    r.add("get_all_time_sections", get_all_time_sections);
    r.add("get_time_section_order", get_time_section_order);
    r.add("save_time_section_order", save_time_section_order);
    r.add("reset_time_section_order", reset_time_section_order);
    r.add("get_entity_marker_sections", get_entity_marker_sections);
    r.add("resolve_entity_state_at", resolve_entity_state_at);
}

}  // namespace tlw
