/*
 * Keeps a board of columns and cards in two tables, each row carrying its own sort order. New
 * entries go after the largest order present, a move rewrites one card's place, and a full
 * reordering passes the list of ids to write_positions, which serves both tables. The lists are
 * read back by sort order with the id as tie-breaker, so equal orders still give a stable
 * sequence.
 */
#include "db/kanban.hpp"

#include "db/positions.hpp"

namespace tlw::db {

std::vector<KanbanColumn> get_kanban_columns(Connection& conn) {
    Statement st(conn, "SELECT id, title, sort_order, created_at FROM kanban_columns ORDER BY sort_order ASC, id ASC");
    std::vector<KanbanColumn> out;
    while (st.step()) {
        out.push_back(KanbanColumn{st.int64(0), st.text(1), st.int64(2), st.text(3)});
    }
    return out;
}

std::int64_t add_kanban_column(Connection& conn, std::string_view title) {
    // An empty table gives -1, so the first column gets 0. Columns are numbered across the whole
    // table, with no filter by book.
    const std::int64_t last = query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM kanban_columns");
    execute(conn, "INSERT INTO kanban_columns (title, sort_order) VALUES (?1, ?2)", title, last + 1);
    return conn.last_insert_rowid();
}

void update_kanban_column(Connection& conn, std::int64_t id, std::string_view title) {
    execute(conn, "UPDATE kanban_columns SET title = ?1 WHERE id = ?2", title, id);
}

void delete_kanban_column(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM kanban_columns WHERE id = ?1", id);
}

void reorder_kanban_columns(Connection& conn, const std::vector<std::int64_t>& ids) {
    write_positions(conn, OrderedTable::KanbanColumns, ids);
}

// Returns the cards of all columns in one list, grouped by column id and not by the columns' own
// order; a caller that shows a board has to match the groups to get_kanban_columns.
std::vector<KanbanCard> get_all_kanban_cards(Connection& conn) {
    Statement st(conn,
                 "SELECT id, column_id, title, description, sort_order, created_at, status FROM kanban_cards "
                 "ORDER BY column_id ASC, sort_order ASC, id ASC");
    std::vector<KanbanCard> out;
    while (st.step()) {
        out.push_back(
            KanbanCard{st.int64(0), st.int64(1), st.text(2), st.text(3), st.int64(4), st.text(5), st.text(6)});
    }
    return out;
}

std::int64_t add_kanban_card(Connection& conn, std::int64_t column_id, std::string_view title,
                             std::string_view description) {
    // Counted within the card's own column: orders 0 and 3 there make the new card 4, whatever the
    // other columns hold. `status` is left out of the insert, so the table supplies its initial
    // value.
    const std::int64_t last =
        query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM kanban_cards WHERE column_id = ?1", column_id);
    execute(conn, "INSERT INTO kanban_cards (column_id, title, description, sort_order) VALUES (?1, ?2, ?3, ?4)",
            column_id, title, description, last + 1);
    return conn.last_insert_rowid();
}

// Leaves the status alone; update_kanban_card_status changes that by itself.
void update_kanban_card(Connection& conn, std::int64_t id, std::string_view title, std::string_view description) {
    execute(conn, "UPDATE kanban_cards SET title = ?1, description = ?2 WHERE id = ?3", title, description, id);
}

void update_kanban_card_status(Connection& conn, std::int64_t id, std::string_view status) {
    execute(conn, "UPDATE kanban_cards SET status = ?1 WHERE id = ?2", status, id);
}

void delete_kanban_card(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM kanban_cards WHERE id = ?1", id);
}

// Writes this one card and shifts no neighbour. Moved to order 2 where another card already has 2,
// the two are listed by id until the orders are rewritten.
void move_kanban_card(Connection& conn, std::int64_t id, std::int64_t new_column_id, std::int64_t new_sort_order) {
    execute(conn, "UPDATE kanban_cards SET column_id = ?1, sort_order = ?2 WHERE id = ?3", new_column_id,
            new_sort_order, id);
}

// The ids alone are passed on, without a column, so a card's column is changed through
// move_kanban_card.
void reorder_kanban_cards(Connection& conn, const std::vector<std::int64_t>& ids) {
    write_positions(conn, OrderedTable::KanbanCards, ids);
}

}  // namespace tlw::db
