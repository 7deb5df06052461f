/*
 * Writes list positions for several tables through one loop: the table value picks a fixed UPDATE,
 * prepared once and rerun for each id. SQLite cannot bind a table name, hence one whole statement
 * per table, all taking the position as ?1 and the id as ?2.
 */
#include "db/positions.hpp"

namespace tlw::db {
namespace {

const char* update_of(OrderedTable table) {
    switch (table) {
        case OrderedTable::Entities: return "UPDATE entities SET sort_order = ?1 WHERE id = ?2";
        case OrderedTable::EntityNotes: return "UPDATE entity_notes SET sort_order = ?1 WHERE id = ?2";
        case OrderedTable::EntityFreeNotes: return "UPDATE entity_free_notes SET sort_order = ?1 WHERE id = ?2";
        case OrderedTable::EntityPhotos: return "UPDATE entity_photos SET sort_order = ?1 WHERE id = ?2";
        case OrderedTable::KanbanColumns: return "UPDATE kanban_columns SET sort_order = ?1 WHERE id = ?2";
        case OrderedTable::KanbanCards: return "UPDATE kanban_cards SET sort_order = ?1 WHERE id = ?2";
    }
    return "";
}

}  // namespace

void write_positions(Connection& conn, OrderedTable table, const std::vector<std::int64_t>& ids) {
    Statement st(conn, update_of(table));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        st.reset();
        st.bind(1, static_cast<std::int64_t>(i)).bind(2, ids[i]);
        st.run();
    }
}

}  // namespace tlw::db
