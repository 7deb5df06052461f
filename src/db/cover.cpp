/*
 * Resolves a cover in stages: the setting's text, the image id parsed from it, then the image's
 * bytes. Both public readers share the first two stages and differ only in the size check that the
 * card reader puts before the bytes. A storage error at any stage becomes an empty result, so
 * callers cannot tell a failed read from a missing cover.
 */
#include "db/cover.hpp"

#include "db/images.hpp"
#include "db/log.hpp"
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
    // The first lookup has its own try so that its failure still leads here. A book value that is
    // present wins even if it later fails to parse as an id.
    try {
        return get_project_setting(conn, "cover_image_id");
    } catch (const DbError&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> cover_image_id(Connection& conn) {
    auto setting = cover_setting(conn);
    if (!setting) {
        return std::nullopt;
    }
    return text_utils::parse_int64(*setting);  // as stored: no trimming
}

std::optional<BookCoverData> read_image(Connection& conn, std::int64_t id) {
    try {
        auto blob = get_image_blob(conn, id);
        if (!blob) {
            return std::nullopt;
        }
        return BookCoverData{std::move(blob->data), std::move(blob->mime)};
    } catch (const DbError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<BookCoverData> read_cover_blob(Connection& conn) {
    auto id = cover_image_id(conn);
    return id ? read_image(conn, *id) : std::nullopt;
}

std::optional<BookCoverData> read_card_cover(Connection& conn, const std::string& file) {
    auto id = cover_image_id(conn);
    if (!id) {
        return std::nullopt;
    }
    try {
        // A cover of exactly 33,554,432 bytes still passes; one byte more is refused.
        auto size = image_byte_length(conn, *id);
        if (!size) {
            return std::nullopt;
        }
        if (*size > max_card_cover_bytes) {
            log(LogLevel::Warn, "tlw::db",
                "[cover] the card of " + file + " shows no cover: its cover image holds " + std::to_string(*size) +
                    " bytes, more than the " + std::to_string(max_card_cover_bytes) + " a card reads");
            return std::nullopt;
        }
    } catch (const DbError&) {
        return std::nullopt;
    }
    return read_image(conn, *id);
}

}  // namespace tlw::db
