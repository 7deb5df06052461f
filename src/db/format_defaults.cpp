#include "db/format_defaults.hpp"

namespace tlw::db {
namespace {

struct DefaultProfile {
    const char* name;
    const char* target_type;
    double trim_width_in;
    double trim_height_in;
};

// The "×" is U+00D7, the multiplication sign.
constexpr DefaultProfile kProfiles[] = {
    {"6\u00D79 Paperback", "print", 6.0, 9.0},
    {"5.5\u00D78.5 Paperback", "print", 5.5, 8.5},
    {"Ebook", "ebook", 6.0, 9.0},
};

struct DefaultPage {
    const char* role;
    const char* title;
};

constexpr DefaultPage kFrontPages[] = {
    {"title", "Title Page"},
    {"copyright", "Copyright"},
    {"toc", "Table of Contents"},
};

}  // namespace

void seed_default_profiles(Connection& conn, std::int64_t book_id) {
    if (query_int64(conn, "SELECT COUNT(*) FROM format_profiles WHERE book_id = ?1", book_id) > 0) {
        return;
    }
    // All six rows or none: seeding runs only while a book has no profile, so a book left with some
    // of the profiles after a failure would never get the rest.
    Transaction tx(conn);
    std::int64_t order = 0;
    for (const auto& p : kProfiles) {
        execute(conn,
                "INSERT INTO format_profiles (name, target_type, trim_width_in, trim_height_in, sort_order, book_id) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                p.name, p.target_type, p.trim_width_in, p.trim_height_in, order++, book_id);
    }
    order = 0;
    for (const auto& page : kFrontPages) {
        execute(
            conn,
            "INSERT INTO format_pages (page_role, title, position, sort_order, book_id) VALUES (?1, ?2, ?3, ?4, ?5)",
            page.role, page.title, "front", order++, book_id);
    }
    tx.commit();
}

}  // namespace tlw::db
