/*
 * Runs every diagram operation as plain SQL on the table its kind selects. Only the table name is
 * joined into the SQL text, because SQLite cannot bind identifiers; names, ids and diagram text
 * are bound as parameters. Renames, data updates and deletes ignore the changed-row count, so an
 * unknown id does nothing, whereas reading one throws.
 */
#include "db/diagrams.hpp"

namespace tlw::db {
namespace {

// Anything but Flowchart falls to family_trees, so a new kind needs its own case here.
std::string table_of(DiagramKind kind) { return kind == DiagramKind::Flowchart ? "flowcharts" : "family_trees"; }

}  // namespace

std::vector<DiagramSummary> list_diagrams(Connection& conn, DiagramKind kind) {
    Statement st(conn,
                 "SELECT id, name, sort_order, updated_at FROM " + table_of(kind) + " ORDER BY sort_order ASC, id ASC");
    std::vector<DiagramSummary> out;
    while (st.step()) {
        out.push_back(DiagramSummary{st.int64(0), st.text(1), st.int64(2), st.text(3)});
    }
    return out;
}

Diagram get_diagram(Connection& conn, DiagramKind kind, std::int64_t id) {
    Statement st(conn,
                 "SELECT id, name, data, sort_order, created_at, updated_at FROM " + table_of(kind) + " WHERE id = ?1");
    st.bind(1, id);
    st.step_one();
    return Diagram{st.int64(0), st.text(1), st.text(2), st.int64(3), st.text(4), st.text(5)};
}

std::int64_t create_diagram(Connection& conn, DiagramKind kind, std::string_view name) {
    // MAX over an empty table is NULL, which becomes -1, so the first diagram gets 0; after orders
    // 0, 1 and 5 the next gets 6.
    const std::int64_t last = query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM " + table_of(kind));
    execute(conn, "INSERT INTO " + table_of(kind) + " (name, sort_order) VALUES (?1, ?2)", name, last + 1);
    return conn.last_insert_rowid();
}

void rename_diagram(Connection& conn, DiagramKind kind, std::int64_t id, std::string_view name) {
    execute(conn, "UPDATE " + table_of(kind) + " SET name = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", name,
            id);
}

void update_diagram_data(Connection& conn, DiagramKind kind, std::int64_t id, std::string_view data) {
    execute(conn, "UPDATE " + table_of(kind) + " SET data = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", data,
            id);
}

void delete_diagram(Connection& conn, DiagramKind kind, std::int64_t id) {
    execute(conn, "DELETE FROM " + table_of(kind) + " WHERE id = ?1", id);
}

}  // namespace tlw::db
