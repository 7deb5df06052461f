// Comparative library commands: list, read, save, rename and delete the books of the seed and user
// libraries. Each command holds one library's lock at a time (the list takes the seed lock, releases
// it, then takes the user lock); the statements live in the famous_books module.
#include <string>

#include "base/errors.hpp"
#include "famous_books/library.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

namespace tlw {
namespace {

using famous_books::Kind;

constexpr const char* kInvalidId = "Invalid library id";
constexpr const char* kBundledDelete = "Bundled comparative works can't be deleted.";

// Runs `f` on one library's connection under its lock (the poisoned-lock text when poisoned).
template <class F>
auto with_library(const States& s, Kind kind, F&& f) {
    // The guard lives until the result of `f` has been built, so the whole of `f` runs under the
    // lock. `f` must therefore not ask for the same library again.
    auto guard = kind == Kind::Seed ? s.library->seed.lock() : s.library->user.lock();
    // The lock can be had while no connection is behind it; without this test the double
    // dereference below would read an empty optional.
    if (!guard->has_value()) {
        throw Error("The comparative library is not open");
    }
    return f(**guard);
}

// For commands that change a book: a malformed id is an error here, whereas get_library_book
// answers null for it.
famous_books::LibraryId valid_id(const std::string& text) {
    auto id = famous_books::parse_id(text);
    if (!id) {
        throw Error(kInvalidId);
    }
    return *id;
}

Reply list_library_books(const States& s, const args::ListLibraryBooks&) {
    std::vector<famous_books::LibraryBook> books;
    for (Kind kind : {Kind::Seed, Kind::User}) {
        // An error from either library ends the command, so the list is never answered with one
        // half missing.
        auto part = with_library(s, kind, [&](db::Connection& c) {
            return famous_books::read_books(c, famous_books::prefix_of(kind), famous_books::origin_of(kind));
        });
        books.insert(books.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    // Sorted only after both parts are in, so that the order covers the merged list instead of
    // leaving the seed books in front.
    famous_books::sort_books(books);
    json out = json::array();
    for (const auto& b : books) {
        out.push_back(famous_books::to_json(b));
    }
    return out;
}

// Null stands for two cases the caller cannot tell apart: an id that does not parse and an id with
// no book behind it.
Reply get_library_book(const States& s, const args::GetLibraryBook& a) {
    auto id = famous_books::parse_id(a.id);
    if (!id) {
        return json(nullptr);
    }
    auto book =
        with_library(s, id->kind, [&](db::Connection& c) { return famous_books::get_book(c, id->kind, id->row); });
    return book ? famous_books::to_json(*book) : json(nullptr);
}

Reply save_library_book(const States& s, const args::SaveLibraryBook& a) {
    // Only the exact text "seed" selects the seed library. An absent target, or one such as
    // "Seed", falls to the user library without an error.
    Kind kind = a.target == std::optional<std::string>("seed") ? Kind::Seed : Kind::User;
    famous_books::BookSave save{a.title, a.author, a.source, a.word_count, a.analyses_json};
    std::int64_t row = with_library(s, kind, [&](db::Connection& c) { return famous_books::save_book(c, save); });
    // A row number alone does not say which library it belongs to, so the answer carries the kind
    // as well.
    return json(famous_books::format_id(kind, row));
}

// Unlike deletion, renaming is open to both libraries: the kind in the id decides which one is
// locked.
Reply update_library_book(const States& s, const args::UpdateLibraryBook& a) {
    auto id = valid_id(a.id);
    with_library(s, id.kind, [&](db::Connection& c) {
        famous_books::rename_book(c, id.row, a.title, a.author);
        return 0;
    });
    return json(nullptr);
}

Reply delete_library_book(const States& s, const args::DeleteLibraryBook& a) {
    auto id = valid_id(a.id);
    // Refused before any lock is taken, which leaves the user library as the only one the deletion
    // below can reach.
    if (id.kind == Kind::Seed) {
        throw Error(kBundledDelete);
    }
    with_library(s, Kind::User, [&](db::Connection& c) {
        famous_books::delete_book(c, id.row);
        return 0;
    });
    return json(nullptr);
}

}  // namespace

// The names here are what callers send; the handlers above are reachable only through them.
void register_library_commands(CommandRegistry& r) {
    r.add("list_library_books", list_library_books);
    r.add("get_library_book", get_library_book);
    r.add("save_library_book", save_library_book);
    r.add("update_library_book", update_library_book);
    r.add("delete_library_book", delete_library_book);
}

}  // namespace tlw
