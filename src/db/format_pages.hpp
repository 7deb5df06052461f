#pragma once
// Matter pages and page exclusions: the pages a book carries before ("front") and after ("back") its
// chapters, one `format_pages` row each, and the (page, profile) pairs of `format_page_exclusions`
// that leave a page out of one profile. A page without exclusions is in every profile.
//
// Pages belong to a book; listing and adding use the active book, while changing, reordering and
// deleting by id do not look at the book or the position. A new page goes last among the book's pages
// of its position. Exclusions have no book of their own: they are listed with their page's book, and
// the schema's cascades delete them with their page or profile (foreign keys are on for the project
// connection), so an exclusion can only name an existing page and profile.
//
// Reads are strict like the profiles'. Writes commit statement by statement: a reordering that fails
// midway keeps the pages renumbered before the failure. Every function throws db::DbError.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One matter page; field order is the JSON key order.
struct FormatPage {
    std::int64_t id = 0;
    std::string page_role;
    std::string title;
    std::string content;   // opaque; its form depends on the page role
    std::string position;  // "front" or "back"
    std::int64_t sort_order = 0;
    std::string include_in;
    std::string vertical_align;
    std::string ebook_metadata_tag;
    std::string created_at;
};

/// One exclusion: the profile leaves the page out.
struct PageExclusion {
    std::int64_t page_id = 0;
    std::int64_t profile_id = 0;
};

json to_json(const FormatPage& page);
json to_json(const PageExclusion& exclusion);

/// The ten columns every page read selects, in the record's order.
inline constexpr const char* kFormatPageColumns =
    "id, page_role, title, content, position, sort_order, include_in, vertical_align, ebook_metadata_tag, created_at";

/// The values `update_format_page` writes (everything but the sort order).
struct PageFields {
    std::string page_role;
    std::string title;
    std::string content;
    std::string position;
    std::string include_in;
    std::string vertical_align;
    std::string ebook_metadata_tag;
};

/// The current row of a statement that selected kFormatPageColumns.
FormatPage read_format_page(const Statement& st);

/// The active book's pages by position as text (so "back" before "front"), then sort order.
std::vector<FormatPage> list_format_pages(Connection& conn);
/// A new page of the active book, last of its position, with empty content; answers its id.
std::int64_t add_format_page(Connection& conn, std::string_view page_role, std::string_view title,
                             std::string_view position);
/// Replaces everything but the sort order, which stays even when the position changes.
void update_format_page(Connection& conn, std::int64_t id, const PageFields& fields);
/// Deletes the page with its exclusions; an unknown id changes nothing.
void delete_format_page(Connection& conn, std::int64_t id);
/// Gives the page at index i of `ids` the sort order i, one statement per page.
void reorder_format_pages(Connection& conn, std::span<const std::int64_t> ids);

/// Adds the exclusion; an existing one stays as it is. A missing page or profile fails with the
/// foreign-key error.
void add_page_exclusion(Connection& conn, std::int64_t page_id, std::int64_t profile_id);
/// Removes the exclusion; a missing one changes nothing.
void remove_page_exclusion(Connection& conn, std::int64_t page_id, std::int64_t profile_id);
/// Every exclusion of a page of the active book.
std::vector<PageExclusion> list_all_page_exclusions(Connection& conn);
/// The pages the profile leaves out, whatever their book.
std::vector<std::int64_t> list_excluded_page_ids_for_profile(Connection& conn, std::int64_t profile_id);

}  // namespace tlw::db
