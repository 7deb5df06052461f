// Flow chart and family tree commands of the story bible: six commands per kind, one implementation
// each, the kind fixed at registration.
#include "db/diagrams.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

using db::DiagramKind;

template <DiagramKind Kind>
Reply list_diagrams(const States& s, const Args&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& summary : db::list_diagrams(*project, Kind)) {
        out.push_back(db::to_json(summary));
    }
    return out;
}

template <DiagramKind Kind>
Reply get_diagram(const States& s, const Args& a) {
    auto project = lock_project(s);
    return db::to_json(db::get_diagram(*project, Kind, a.integer("id")));
}

template <DiagramKind Kind>
Reply create_diagram(const States& s, const Args& a) {
    auto project = lock_project(s);
    return json(db::create_diagram(*project, Kind, a.string("name")));
}

template <DiagramKind Kind>
Reply rename_diagram(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::rename_diagram(*project, Kind, a.integer("id"), a.string("name"));
    return json(nullptr);
}

template <DiagramKind Kind>
Reply update_diagram_data(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::update_diagram_data(*project, Kind, a.integer("id"), a.string("data"));
    return json(nullptr);
}

template <DiagramKind Kind>
Reply delete_diagram(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::delete_diagram(*project, Kind, a.integer("id"));
    return json(nullptr);
}

}  // namespace

void register_diagrams_commands(CommandRegistry& r) {
    r.add("list_flowcharts", list_diagrams<DiagramKind::Flowchart>);
    r.add("get_flowchart", get_diagram<DiagramKind::Flowchart>);
    r.add("create_flowchart", create_diagram<DiagramKind::Flowchart>);
    r.add("rename_flowchart", rename_diagram<DiagramKind::Flowchart>);
    r.add("update_flowchart_data", update_diagram_data<DiagramKind::Flowchart>);
    r.add("delete_flowchart", delete_diagram<DiagramKind::Flowchart>);
    r.add("list_family_trees", list_diagrams<DiagramKind::FamilyTree>);
    r.add("get_family_tree", get_diagram<DiagramKind::FamilyTree>);
    r.add("create_family_tree", create_diagram<DiagramKind::FamilyTree>);
    r.add("rename_family_tree", rename_diagram<DiagramKind::FamilyTree>);
    r.add("update_family_tree_data", update_diagram_data<DiagramKind::FamilyTree>);
    r.add("delete_family_tree", delete_diagram<DiagramKind::FamilyTree>);
}

}  // namespace tlw
