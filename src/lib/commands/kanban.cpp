// Kanban commands of the story bible: the project's freeform board, its columns and cards.
#include "db/kanban.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply get_kanban_columns(const States& s, const Args&) {
    auto project = lock_project(s);
    return rows_to_json(db::get_kanban_columns(*project));
}

Reply add_kanban_column(const States& s, const Args& a) {
    auto project = lock_project(s);
    return json(db::add_kanban_column(*project, a.string("title")));
}

Reply update_kanban_column(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::update_kanban_column(*project, a.integer("id"), a.string("title"));
    return json(nullptr);
}

Reply delete_kanban_column(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::delete_kanban_column(*project, a.integer("id"));
    return json(nullptr);
}

Reply reorder_kanban_columns(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::reorder_kanban_columns(*project, a.integers("ids"));
    return json(nullptr);
}

Reply get_all_kanban_cards(const States& s, const Args&) {
    auto project = lock_project(s);
    return rows_to_json(db::get_all_kanban_cards(*project));
}

Reply add_kanban_card(const States& s, const Args& a) {
    auto project = lock_project(s);
    return json(db::add_kanban_card(*project, a.integer("columnId"), a.string("title"), a.string("description")));
}

Reply update_kanban_card(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::update_kanban_card(*project, a.integer("id"), a.string("title"), a.string("description"));
    return json(nullptr);
}

Reply update_kanban_card_status(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::update_kanban_card_status(*project, a.integer("id"), a.string("status"));
    return json(nullptr);
}

Reply delete_kanban_card(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::delete_kanban_card(*project, a.integer("id"));
    return json(nullptr);
}

Reply move_kanban_card(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::move_kanban_card(*project, a.integer("id"), a.integer("newColumnId"), a.integer("newSortOrder"));
    return json(nullptr);
}

Reply reorder_kanban_cards(const States& s, const Args& a) {
    auto project = lock_project(s);
    db::reorder_kanban_cards(*project, a.integers("ids"));
    return json(nullptr);
}

}  // namespace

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
