#include "db/cover.hpp"

#include "db/images.hpp"
#include "db/settings.hpp"
#include "text_utils/numbers.hpp"

namespace tlw::db {
namespace {

std::optional<std::string> cover_setting(Connection& conn) {
    try {
        if (auto value = book_setting(conn, "cover_image_id")) {
            return value;
        }
    } catch (const DbError&) {
    }
    try {
        return get_project_setting(conn, "cover_image_id");
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<BookCoverData> read_cover_blob(Connection& conn) {
    auto setting = cover_setting(conn);
    if (!setting) {
        return std::nullopt;
    }
    auto id = text_utils::parse_int64(*setting);  // as stored: no trimming
    if (!id) {
        return std::nullopt;
    }
    try {
        auto blob = get_image_blob(conn, *id);
        if (!blob) {
            return std::nullopt;
        }
        return BookCoverData{std::move(blob->data), std::move(blob->mime)};
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace tlw::db
