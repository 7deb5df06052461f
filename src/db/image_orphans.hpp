#pragma once
// Orphan images: the rows of `image_blobs` that no store of the project refers to. The stores are
// three id columns (chapter images, entity photos), the cover settings, and image ids inside the
// JSON of format profiles, format pages and flow charts.
#include <cstdint>
#include <set>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// The ids of `image_blobs` rows that no store of the project refers to, by ascending id. Throws
/// DbError; unreadable JSON and non-numeric settings are skipped.
std::vector<std::int64_t> list_orphan_images(Connection& conn);

/// Adds every JSON integer held by a member named "imageId", "image_id" or "image_default_id" at
/// any depth of `value` to `ids`.
void collect_image_ids_recursive(const nlohmann::json& value, std::set<std::int64_t>& ids);

}  // namespace tlw::db
