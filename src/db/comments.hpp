#pragma once
// Comments: short notes the author pins into a chapter's text. A row of `comments` holds the text;
// its place is a `noteMarker` node in the chapter document whose `commentId` is the row id, which
// the editor keeps in step and which nothing here reads or writes. A row belongs to one `chapters`
// row, live or version (no foreign key): a version keeps its own comments. Nothing checks that the
// chapter or the comment exists; texts are stored exactly as given.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One comment row; time stamps are SQLite's UTC text.
struct Comment {
    std::int64_t id = 0;
    std::int64_t chapter_id = 0;
    std::string note_text;
    std::string created_at;
    std::string updated_at;
};

/// The comments of one chapter row, oldest first. Throws DbError.
std::vector<Comment> get_chapter_comments(Connection& conn, std::int64_t chapter_id);

/// Stores a new comment and answers its id. Throws DbError.
std::int64_t add_comment(Connection& conn, std::int64_t chapter_id, std::string_view note_text);

/// Replaces a comment's text and stamps `updated_at`; an unknown id changes nothing. Throws DbError.
void update_comment(Connection& conn, std::int64_t id, std::string_view note_text);

/// Deletes a comment; an unknown id changes nothing. Throws DbError.
void delete_comment(Connection& conn, std::int64_t id);

json to_json(const Comment& comment);

}  // namespace tlw::db
