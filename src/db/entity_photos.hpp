#pragma once
// Entity photos (`entity_photos`): an entity's pictures in a chosen order, each pointing to an image
// of the image store, and the entity's primary photo (`entities.primary_photo_id`, an image id).
//
// Invariants: a photo is appended after the entity's last one; the first photo of an entity without
// a primary photo becomes primary; removing the photo whose image is primary moves the mark to the
// first remaining photo (by sort order, then id) or clears it. Adding and removing each run in one
// transaction, so the photo row and the primary mark never disagree after a failure. Images are never
// deleted here; ids are not checked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

struct EntityPhoto {
    std::int64_t id = 0;
    std::int64_t entity_id = 0;
    std::int64_t image_id = 0;
    std::string caption;
    std::int64_t sort_order = 0;
};

json to_json(const EntityPhoto& photo);

/// The entity's photos by sort order, then id.
std::vector<EntityPhoto> list_entity_photos(Connection& conn, std::int64_t entity_id);
/// Appends a photo and makes its image primary when the entity has none; answers the photo id.
std::int64_t add_entity_photo(Connection& conn, std::int64_t entity_id, std::int64_t image_id,
                              std::string_view caption);
/// Deletes the photo and moves the primary mark on when it was this photo's image.
void remove_entity_photo(Connection& conn, std::int64_t id);
void reorder_entity_photos(Connection& conn, const std::vector<std::int64_t>& ids);
/// Sets (or, with none, clears) the entity's primary photo and its `updated_at`.
void set_entity_primary_photo(Connection& conn, std::int64_t entity_id, std::optional<std::int64_t> image_id);
void update_entity_photo_caption(Connection& conn, std::int64_t id, std::string_view caption);

}  // namespace tlw::db
