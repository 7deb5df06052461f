#pragma once
// The project's freeform kanban board: columns (`kanban_columns`) holding cards (`kanban_cards`),
// both in a chosen order. The board belongs to the project, not to a book. Deleting a column takes
// its cards (the schema's cascade); a card can only sit in an existing column. Appends go after the
// last row of their container; moves set what the caller gives and renumber nothing. Text is stored
// as sent; ids are not checked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

struct KanbanColumn {
    std::int64_t id = 0;
    std::string title;
    std::int64_t sort_order = 0;
    std::string created_at;
};

struct KanbanCard {
    std::int64_t id = 0;
    std::int64_t column_id = 0;
    std::string title;
    std::string description;
    std::int64_t sort_order = 0;
    std::string created_at;
    std::string status;
};

json to_json(const KanbanColumn& column);
json to_json(const KanbanCard& card);

/// Every column by sort order (ties by id).
std::vector<KanbanColumn> get_kanban_columns(Connection& conn);
std::int64_t add_kanban_column(Connection& conn, std::string_view title);
void update_kanban_column(Connection& conn, std::int64_t id, std::string_view title);
void delete_kanban_column(Connection& conn, std::int64_t id);
void reorder_kanban_columns(Connection& conn, const std::vector<std::int64_t>& ids);

/// Every card by column id, then sort order (ties by id).
std::vector<KanbanCard> get_all_kanban_cards(Connection& conn);
std::int64_t add_kanban_card(Connection& conn, std::int64_t column_id, std::string_view title,
                             std::string_view description);
void update_kanban_card(Connection& conn, std::int64_t id, std::string_view title, std::string_view description);
void update_kanban_card_status(Connection& conn, std::int64_t id, std::string_view status);
void delete_kanban_card(Connection& conn, std::int64_t id);
void move_kanban_card(Connection& conn, std::int64_t id, std::int64_t new_column_id, std::int64_t new_sort_order);
void reorder_kanban_cards(Connection& conn, const std::vector<std::int64_t>& ids);

}  // namespace tlw::db
