// Commands of the image store: upload, read and delete one image, and list or delete the images
// that nothing in the project refers to.
#include "db/images.hpp"
#include "db/image_orphans.hpp"
#include "images/images.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply upload_image(const States& s, const args::UploadImage& a) {
    auto project = lock_project(s);
    return json(images::upload_image(*project, a.bytes, a.mime));
}

Reply get_image_blob(const States& s, const args::GetImageBlob& a) {
    auto project = lock_project(s);
    auto blob = db::get_image_blob(*project, a.id);
    return blob ? db::to_json(*blob) : json(nullptr);
}

Reply delete_image_blob(const States& s, const args::DeleteImageBlob& a) {
    auto project = lock_project(s);
    db::delete_image_blob(*project, a.id);
    return json(nullptr);
}

Reply list_orphan_images(const States& s, const args::ListOrphanImages&) {
    auto project = lock_project(s);
    return json(db::list_orphan_images(*project));
}

// Deletes in listing order without a transaction: a failure part-way keeps what was deleted, and
// running it again continues with the rest.
Reply cleanup_orphan_images(const States& s, const args::CleanupOrphanImages&) {
    auto project = lock_project(s);
    auto orphans = db::list_orphan_images(*project);
    for (std::int64_t id : orphans) {
        db::delete_image_blob(*project, id);
    }
    return json(orphans.size());
}

}  // namespace

void register_images_commands(CommandRegistry& r) {
    r.add("upload_image", upload_image);
    r.add("get_image_blob", get_image_blob);
    r.add("delete_image_blob", delete_image_blob);
    r.add("list_orphan_images", list_orphan_images);
    r.add("cleanup_orphan_images", cleanup_orphan_images);
}

}  // namespace tlw
