// Book setting and book cover commands: the active book's metadata values and its cover image.
// Values pass through unchanged; the cover is an image of the image store named by the book
// setting `cover_image_id`.
#include <string>

#include "db/cover.hpp"
#include "db/settings.hpp"
#include "images/images.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

constexpr const char* kCoverSetting = "cover_image_id";

Reply get_book_setting(const States& s, const args::GetBookSetting& a) {
    auto project = lock_project(s);
    auto value = db::book_setting(*project, a.key);
    return value ? json(*value) : json(nullptr);
}

Reply set_book_setting(const States& s, const args::SetBookSetting& a) {
    auto project = lock_project(s);
    db::set_book_setting(*project, a.key, a.value);
    return json(nullptr);
}

Reply delete_book_setting(const States& s, const args::DeleteBookSetting& a) {
    auto project = lock_project(s);
    db::delete_book_setting(*project, a.key);
    return json(nullptr);
}

Reply get_book_cover(const States& s, const args::GetBookCover&) {
    auto project = lock_project(s);
    auto cover = db::read_cover_blob(*project);
    return cover ? db::to_json(*cover) : json(nullptr);
}

// The earlier cover stays in the store until the orphan clean-up finds it unreferenced.
Reply set_book_cover(const States& s, const args::SetBookCover& a) {
    auto project = lock_project(s);
    std::int64_t id = images::upload_image(*project, a.data, a.mime_type);
    db::set_book_setting(*project, kCoverSetting, std::to_string(id));
    return json(id);
}

Reply clear_book_cover(const States& s, const args::ClearBookCover&) {
    auto project = lock_project(s);
    db::delete_book_setting(*project, kCoverSetting);
    return json(nullptr);
}

}  // namespace

void register_book_settings_commands(CommandRegistry& r) {
    r.add("get_book_setting", get_book_setting);
    r.add("set_book_setting", set_book_setting);
    r.add("delete_book_setting", delete_book_setting);
    r.add("get_book_cover", get_book_cover);
    r.add("set_book_cover", set_book_cover);
    r.add("clear_book_cover", clear_book_cover);
}

}  // namespace tlw
