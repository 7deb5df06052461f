/*
 * Keeps an entity's photo rows and the primary image stored on the entity row in step. Adding a
 * photo fills an empty primary mark, and removing one may pass the mark on, so both read the mark
 * after changing the photo rows and before committing. Reordering and caption edits leave the mark
 * alone, even when another photo becomes first.
 */
#include "db/entity_photos.hpp"

#include "db/positions.hpp"

namespace tlw::db {
namespace {

// Shared by adding, removing and setting, so updated_at changes with each write of the mark. An
// empty optional bound to ?1 stores NULL, which clears it.
constexpr const char* kSetPrimary =
    "UPDATE entities SET primary_photo_id = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2";

// The entity's primary image; none when it has none or the entity does not exist.
std::optional<std::int64_t> primary_image(Connection& conn, std::int64_t entity_id) {
    Statement st(conn, "SELECT primary_photo_id FROM entities WHERE id = ?1");
    st.bind(1, entity_id);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.opt_int64(0);
}

}  // namespace

std::vector<EntityPhoto> list_entity_photos(Connection& conn, std::int64_t entity_id) {
    Statement st(conn,
                 "SELECT id, entity_id, image_id, caption, sort_order FROM entity_photos WHERE entity_id = ?1 "
                 "ORDER BY sort_order ASC, id ASC");
    st.bind(1, entity_id);
    std::vector<EntityPhoto> out;
    while (st.step()) {
        out.push_back(EntityPhoto{st.int64(0), st.int64(1), st.int64(2), st.text(3), st.int64(4)});
    }
    return out;
}

std::int64_t add_entity_photo(Connection& conn, std::int64_t entity_id, std::int64_t image_id,
                              std::string_view caption) {
    Transaction tx(conn);
    const std::int64_t last =
        query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM entity_photos WHERE entity_id = ?1", entity_id);
    execute(conn, "INSERT INTO entity_photos (entity_id, image_id, caption, sort_order) VALUES (?1, ?2, ?3, ?4)",
            entity_id, image_id, caption, last + 1);
    const std::int64_t id = conn.last_insert_rowid();
    if (!primary_image(conn, entity_id)) {
        execute(conn, kSetPrimary, image_id, entity_id);
    }
    tx.commit();
    return id;
}

void remove_entity_photo(Connection& conn, std::int64_t id) {
    Transaction tx(conn);
    std::int64_t entity_id = 0;
    std::int64_t image_id = 0;
    {
        // The ids are copied out and the block ends this statement before the row it stands on is
        // deleted.
        Statement photo(conn, "SELECT entity_id, image_id FROM entity_photos WHERE id = ?1");
        photo.bind(1, id);
        if (!photo.step()) {
            return;  // no such photo: nothing to delete
        }
        entity_id = photo.int64(0);
        image_id = photo.int64(1);
    }
    execute(conn, "DELETE FROM entity_photos WHERE id = ?1", id);
    // The delete must come first, or the search below could pick the photo being removed. An
    // entity without a primary compares unequal and is left alone. The search starts from the
    // front, not from the removed place: with images 7, 8 and 9 in order and 8 primary, removing 8
    // makes 7 primary.
    if (primary_image(conn, entity_id) == image_id) {
        Statement first(conn,
                        "SELECT image_id FROM entity_photos WHERE entity_id = ?1 "
                        "ORDER BY sort_order ASC, id ASC LIMIT 1");
        first.bind(1, entity_id);
        // Stays empty when no photo remains, so the update clears the mark.
        std::optional<std::int64_t> next;
        if (first.step()) {
            next = first.int64(0);
        }
        execute(conn, kSetPrimary, next, entity_id);
    }
    tx.commit();
}

void reorder_entity_photos(Connection& conn, const std::vector<std::int64_t>& ids) {
    write_positions(conn, OrderedTable::EntityPhotos, ids);
}

void set_entity_primary_photo(Connection& conn, std::int64_t entity_id, std::optional<std::int64_t> image_id) {
    // The image is not matched against the entity's photos, and the mark is replaced whether or
    // not one was set.
    execute(conn, kSetPrimary, image_id, entity_id);
}

void update_entity_photo_caption(Connection& conn, std::int64_t id, std::string_view caption) {
    execute(conn, "UPDATE entity_photos SET caption = ?1 WHERE id = ?2", caption, id);
}

}  // namespace tlw::db
