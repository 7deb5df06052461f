// Kanban commands of the story bible: the project's freeform board, its columns and cards.
#include "db/kanban.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// Answers the columns alone. The cards come from get_all_kanban_cards in a call of their own, with
// its own lock, so the board may have changed between the two.
Reply get_kanban_columns(const States& s, const args::GetKanbanColumns&) {
    auto project = lock_project(s);
    return rows_to_json(db::get_kanban_columns(*project));
}

// Answers what the db call returns, as add_kanban_card does, while the other writes of the board
// answer null.
Reply add_kanban_column(const States& s, const args::AddKanbanColumn& a) {
    auto project = lock_project(s);
    return json(db::add_kanban_column(*project, a.title));
}

Reply update_kanban_column(const States& s, const args::UpdateKanbanColumn& a) {
    auto project = lock_project(s);
    db::update_kanban_column(*project, a.id, a.title);
    return json(nullptr);
}

// No card is touched at this level; what becomes of the column's cards is settled in the db code.
Reply delete_kanban_column(const States& s, const args::DeleteKanbanColumn& a) {
    auto project = lock_project(s);
    db::delete_kanban_column(*project, a.id);
    return json(nullptr);
}

// The ids are passed on as they came: a missing or repeated id is not caught here.
Reply reorder_kanban_columns(const States& s, const args::ReorderKanbanColumns& a) {
    auto project = lock_project(s);
    db::reorder_kanban_columns(*project, a.ids);
    return json(nullptr);
}

Reply get_all_kanban_cards(const States& s, const args::GetAllKanbanCards&) {
    auto project = lock_project(s);
    return rows_to_json(db::get_all_kanban_cards(*project));
}

Reply add_kanban_card(const States& s, const args::AddKanbanCard& a) {
    auto project = lock_project(s);
    return json(db::add_kanban_card(*project, a.column_id, a.title, a.description));
}

// Sends only the title and description, so editing the text names neither a column nor a status;
// those have commands of their own.
Reply update_kanban_card(const States& s, const args::UpdateKanbanCard& a) {
    auto project = lock_project(s);
    db::update_kanban_card(*project, a.id, a.title, a.description);
    return json(nullptr);
}

// The status is passed through unchecked, so this level accepts any text the arguments can carry.
Reply update_kanban_card_status(const States& s, const args::UpdateKanbanCardStatus& a) {
    auto project = lock_project(s);
    db::update_kanban_card_status(*project, a.id, a.status);
    return json(nullptr);
}

Reply delete_kanban_card(const States& s, const args::DeleteKanbanCard& a) {
    auto project = lock_project(s);
    db::delete_kanban_card(*project, a.id);
    return json(nullptr);
}

// Column and place go together in one call under one lock, so no other command holding the project
// sees the card with only one of them changed.
Reply move_kanban_card(const States& s, const args::MoveKanbanCard& a) {
    auto project = lock_project(s);
    db::move_kanban_card(*project, a.id, a.new_column_id, a.new_sort_order);
    return json(nullptr);
}

// Takes card ids without a column, so it cannot say that a card changes column; that is what
// move_kanban_card is for.
Reply reorder_kanban_cards(const States& s, const args::ReorderKanbanCards& a) {
    auto project = lock_project(s);
    db::reorder_kanban_cards(*project, a.ids);
    return json(nullptr);
}

}  // namespace

// Each name must stay paired with the handler that takes its arguments; a handler left out of this
// table cannot be called.
void register_kanban_commands(CommandRegistry& r) {
    r.add("get_kanban_columns", get_kanban_columns);
    r.add("add_kanban_column", add_kanban_column);
    r.add("update_kanban_column", update_kanban_column);
    r.add("delete_kanban_column", delete_kanban_column);
    r.add("reorder_kanban_columns", reorder_kanban_columns);
    r.add("get_all_kanban_cards", get_all_kanban_cards);
    r.add("add_kanban_card", add_kanban_card);
    r.add("update_kanban_card", update_kanban_card);
    r.add("update_kanban_card_status", update_kanban_card_status);
    r.add("delete_kanban_card", delete_kanban_card);
    r.add("move_kanban_card", move_kanban_card);
    r.add("reorder_kanban_cards", reorder_kanban_cards);
}

}  // namespace tlw
