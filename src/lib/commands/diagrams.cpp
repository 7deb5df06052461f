// Flow chart and family tree commands of the story bible: six commands per kind, one implementation
// each, the kind and the command's argument record fixed at registration.
#include "db/diagrams.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

using db::DiagramKind;

// The kind is a template parameter, not a run-time argument, so each instantiation is a plain
// function of the project states and one argument record, the same shape as the handlers in the
// other command files. The record is left unnamed because a list needs nothing from it.
template <DiagramKind Kind, class A>
Reply list_diagrams(const States& s, const A&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& summary : db::list_diagrams(*project, Kind)) {
        out.push_back(db::to_json(summary));
    }
    return out;
}

// A can be any record with an `id` member; one without it fails to compile where the command is
// registered. The kind goes to the database layer together with the id.
template <DiagramKind Kind, class A>
Reply get_diagram(const States& s, const A& a) {
    auto project = lock_project(s);
    return db::to_json(db::get_diagram(*project, Kind, a.id));
}

// Needs only `name` from the record and replies with the value the insert returns.
template <DiagramKind Kind, class A>
Reply create_diagram(const States& s, const A& a) {
    auto project = lock_project(s);
    return json(db::create_diagram(*project, Kind, a.name));
}

template <DiagramKind Kind, class A>
Reply rename_diagram(const States& s, const A& a) {
    auto project = lock_project(s);
    db::rename_diagram(*project, Kind, a.id, a.name);
    return json(nullptr);
}

// The diagram's data is handed on as received; nothing in this layer parses it or builds it again.
template <DiagramKind Kind, class A>
Reply update_diagram_data(const States& s, const A& a) {
    auto project = lock_project(s);
    db::update_diagram_data(*project, Kind, a.id, a.data);
    return json(nullptr);
}

template <DiagramKind Kind, class A>
Reply delete_diagram(const States& s, const A& a) {
    auto project = lock_project(s);
    db::delete_diagram(*project, Kind, a.id);
    return json(nullptr);
}

}  // namespace

// Both template arguments are spelled out because the kind cannot be deduced from a handler's
// parameters. The kind and the record must be kept in step by hand: get_diagram with the Flowchart
// kind and the GetFamilyTree record would still compile, as both records have an `id`, and would
// then ask for the wrong kind.
void register_diagrams_commands(CommandRegistry& r) {
    r.add("list_flowcharts", list_diagrams<DiagramKind::Flowchart, args::ListFlowcharts>);
    r.add("get_flowchart", get_diagram<DiagramKind::Flowchart, args::GetFlowchart>);
    r.add("create_flowchart", create_diagram<DiagramKind::Flowchart, args::CreateFlowchart>);
    r.add("rename_flowchart", rename_diagram<DiagramKind::Flowchart, args::RenameFlowchart>);
    r.add("update_flowchart_data", update_diagram_data<DiagramKind::Flowchart, args::UpdateFlowchartData>);
    r.add("delete_flowchart", delete_diagram<DiagramKind::Flowchart, args::DeleteFlowchart>);
    r.add("list_family_trees", list_diagrams<DiagramKind::FamilyTree, args::ListFamilyTrees>);
    r.add("get_family_tree", get_diagram<DiagramKind::FamilyTree, args::GetFamilyTree>);
    r.add("create_family_tree", create_diagram<DiagramKind::FamilyTree, args::CreateFamilyTree>);
    r.add("rename_family_tree", rename_diagram<DiagramKind::FamilyTree, args::RenameFamilyTree>);
    r.add("update_family_tree_data", update_diagram_data<DiagramKind::FamilyTree, args::UpdateFamilyTreeData>);
    r.add("delete_family_tree", delete_diagram<DiagramKind::FamilyTree, args::DeleteFamilyTree>);
}

}  // namespace tlw
