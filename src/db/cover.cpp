#include "db/cover.hpp"

#include <charconv>

#include "db/settings.hpp"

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

// Decimal with one optional sign, as stored: no trimming.
std::optional<std::int64_t> parse_id(const std::string& text) {
    std::string_view digits(text);
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

json to_json(const BookCoverData& cover) {
    json out = json::object();
    out["data"] = bytes_value(cover.data);
    out["mime_type"] = cover.mime_type;
    return out;
}

std::optional<BookCoverData> read_cover_blob(Connection& conn) {
    auto setting = cover_setting(conn);
    if (!setting) {
        return std::nullopt;
    }
    auto id = parse_id(*setting);
    if (!id) {
        return std::nullopt;
    }
    try {
        Statement st(conn, "SELECT data, mime FROM image_blobs WHERE id = ?1");
        st.bind(1, *id);
        if (!st.step()) {
            return std::nullopt;
        }
        return BookCoverData{st.blob(0), st.text(1)};
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace tlw::db
