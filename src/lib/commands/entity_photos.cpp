// Entity photo commands of the story bible: an entity's photos in order and its primary photo.
#include "db/entity_photos.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// The array keeps the order in which the database layer returns the photos, and is empty when it
// returns none.
Reply list_entity_photos(const States& s, const args::ListEntityPhotos& a) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& photo : db::list_entity_photos(*project, a.entity_id)) {
        out.push_back(db::to_json(photo));
    }
    return out;
}

// Takes the id of an image and not its bytes. set_book_cover uploads its data first, but no upload
// happens here, so the caller must already have an image id.
Reply add_entity_photo(const States& s, const args::AddEntityPhoto& a) {
    auto project = lock_project(s);
    return json(db::add_entity_photo(*project, a.entity_id, a.image_id, a.caption));
}

// Makes no call to the image store itself; the request is one id, without an entity or image id.
Reply remove_entity_photo(const States& s, const args::RemoveEntityPhoto& a) {
    auto project = lock_project(s);
    db::remove_entity_photo(*project, a.id);
    return json(nullptr);
}

Reply reorder_entity_photos(const States& s, const args::ReorderEntityPhotos& a) {
    auto project = lock_project(s);
    db::reorder_entity_photos(*project, a.ids);
    return json(nullptr);
}

// The primary photo is named by its image id, the same kind of id that add_entity_photo takes.
Reply set_entity_primary_photo(const States& s, const args::SetEntityPrimaryPhoto& a) {
    auto project = lock_project(s);
    db::set_entity_primary_photo(*project, a.id, a.image_id);
    return json(nullptr);
}

// Changes the caption alone; to show another image, a caller has to use the other photo commands.
Reply update_entity_photo_caption(const States& s, const args::UpdateEntityPhotoCaption& a) {
    auto project = lock_project(s);
    db::update_entity_photo_caption(*project, a.id, a.caption);
    return json(nullptr);
}

}  // namespace

// Handlers reply null except for the list and the add, whose replies carry data.
void register_entity_photos_commands(CommandRegistry& r) {
    r.add("list_entity_photos", list_entity_photos);
    r.add("add_entity_photo", add_entity_photo);
    r.add("remove_entity_photo", remove_entity_photo);
    r.add("reorder_entity_photos", reorder_entity_photos);
    r.add("set_entity_primary_photo", set_entity_primary_photo);
    r.add("update_entity_photo_caption", update_entity_photo_caption);
}

}  // namespace tlw
