// Book commands: list the books of the series, read and switch the active book, create, rename,
// reorder and delete books.
#include "db/books.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "text_utils/unicode.hpp"

namespace tlw {
namespace {

// Checked before the project lock is taken, so it is also the answer with no project open.
std::string_view checked_title(const std::string& title) {
    std::string_view trimmed = text_utils::trim_white(title);
    if (trimmed.empty()) {
        throw Error("Book title cannot be empty");
    }
    return trimmed;
}

Reply list_books(const States& s, const args::ListBooks&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& book : db::list_books(*project)) {
        out.push_back(db::to_json(book));
    }
    return out;
}

Reply get_active_book(const States& s, const args::GetActiveBook&) {
    auto project = lock_project(s);
    return db::to_json(db::get_active_book(*project));
}

// Only a missing book is "No book with id N"; a storage failure answers its own text.
Reply set_active_book(const States& s, const args::SetActiveBook& a) {
    std::int64_t id = a.book_id;
    auto project = lock_project(s);
    if (!db::set_active_book(*project, id)) {
        throw Error("No book with id " + std::to_string(id));
    }
    return json(nullptr);
}

Reply create_book(const States& s, const args::CreateBook& a) {
    std::string_view title = checked_title(a.title);
    auto project = lock_project(s);
    return json(db::create_book(*project, title));
}

Reply rename_book(const States& s, const args::RenameBook& a) {
    std::string_view title = checked_title(a.title);
    auto project = lock_project(s);
    db::rename_book(*project, a.book_id, title);
    return json(nullptr);
}

Reply reorder_books(const States& s, const args::ReorderBooks& a) {
    auto project = lock_project(s);
    db::reorder_books(*project, a.ids);
    return json(nullptr);
}

Reply delete_book(const States& s, const args::DeleteBook& a) {
    auto project = lock_project(s);
    db::delete_book(*project, a.book_id);
    return json(nullptr);
}

}  // namespace

void register_books_commands(CommandRegistry& r) {
    r.add("list_books", list_books);
    r.add("get_active_book", get_active_book);
    r.add("set_active_book", set_active_book);
    r.add("create_book", create_book);
    r.add("rename_book", rename_book);
    r.add("reorder_books", reorder_books);
    r.add("delete_book", delete_book);
}

}  // namespace tlw
