#pragma once
// Flow charts (`flowcharts`) and family trees (`family_trees`): named diagrams of the project, each
// one row whose `data` is the diagram text, stored and answered exactly as sent and never parsed.
// The two kinds are twins with the same columns; every function takes the kind, and the table name
// comes from that fixed pair, never from input. A new diagram takes the column default for `data`
// (the empty diagram) and goes after the last one; nothing renumbers diagrams afterwards.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

enum class DiagramKind { Flowchart, FamilyTree };

/// One diagram with its text.
struct Diagram {
    std::int64_t id = 0;
    std::string name;
    std::string data;
    std::int64_t sort_order = 0;
    std::string created_at;
    std::string updated_at;
};

/// One list entry, without the text.
struct DiagramSummary {
    std::int64_t id = 0;
    std::string name;
    std::int64_t sort_order = 0;
    std::string updated_at;
};

json to_json(const Diagram& diagram);
json to_json(const DiagramSummary& summary);

/// Every diagram of the kind by sort order, then id.
std::vector<DiagramSummary> list_diagrams(Connection& conn, DiagramKind kind);
/// The diagram with that id; throws DbError("Query returned no rows") when there is none.
Diagram get_diagram(Connection& conn, DiagramKind kind, std::int64_t id);
/// Appends a diagram with the empty diagram text; answers its id.
std::int64_t create_diagram(Connection& conn, DiagramKind kind, std::string_view name);
void rename_diagram(Connection& conn, DiagramKind kind, std::int64_t id, std::string_view name);
void update_diagram_data(Connection& conn, DiagramKind kind, std::int64_t id, std::string_view data);
void delete_diagram(Connection& conn, DiagramKind kind, std::int64_t id);

inline std::vector<DiagramSummary> list_flowcharts(Connection& conn) {
    return list_diagrams(conn, DiagramKind::Flowchart);
}
inline Diagram get_flowchart(Connection& conn, std::int64_t id) {
    return get_diagram(conn, DiagramKind::Flowchart, id);
}
inline std::int64_t create_flowchart(Connection& conn, std::string_view name) {
    return create_diagram(conn, DiagramKind::Flowchart, name);
}
inline std::vector<DiagramSummary> list_family_trees(Connection& conn) {
    return list_diagrams(conn, DiagramKind::FamilyTree);
}
inline Diagram get_family_tree(Connection& conn, std::int64_t id) {
    return get_diagram(conn, DiagramKind::FamilyTree, id);
}
inline std::int64_t create_family_tree(Connection& conn, std::string_view name) {
    return create_diagram(conn, DiagramKind::FamilyTree, name);
}

}  // namespace tlw::db
