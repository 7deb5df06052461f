// Typesetting store commands: format profiles, matter pages, page exclusions and the seeding of a
// book's default profiles and pages. Each one holds the project for its whole run and hands the work
// to db/format_profiles, db/format_pages and db/format_defaults.
#include "db/active_book.hpp"
#include "db/format_defaults.hpp"
#include "db/format_pages.hpp"
#include "db/format_profiles.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// The element type picks the db::to_json overload, so one helper serves profiles, pages and
// exclusions alike. Rows keep the order of the vector, and an empty vector answers an empty array,
// not null.
template <class T>
json json_list(const std::vector<T>& items) {
    json out = json::array();
    for (const auto& item : items) {
        out.push_back(db::to_json(item));
    }
    return out;
}

// Profiles

Reply get_format_profiles(const States& s, const args::GetFormatProfiles&) {
    auto project = lock_project(s);
    return json_list(db::list_format_profiles(*project));
}

// An id with no profile answers null instead of failing, so the caller has to test for it. The
// typesetting commands make the same lookup but throw "Profile not found".
Reply get_format_profile(const States& s, const args::GetFormatProfile& a) {
    auto project = lock_project(s);
    auto profile = db::get_format_profile(*project, a.id);
    return profile ? db::to_json(*profile) : json(nullptr);
}

// The value db::add_format_profile returns is the answer itself, as with the duplicate and
// page-adding commands; the updates and deletes answer null.
Reply add_format_profile(const States& s, const args::AddFormatProfile& a) {
    auto project = lock_project(s);
    return json(db::add_format_profile(*project, a.name, a.target_type, a.trim_width_in, a.trim_height_in));
}

Reply update_format_profile(const States& s, const args::UpdateFormatProfile& a) {
    // The braces fill ProfileBasics by position, not by name: the order here must follow the order
    // of its fields. Swapping two values of the same type, such as two margins, would still
    // compile and store them in each other's place.
    db::ProfileBasics basics{a.name,          a.target_type,      a.trim_width_in,     a.trim_height_in,
                             a.margin_top_in, a.margin_bottom_in, a.margin_outside_in, a.margin_inside_in,
                             a.font_body,     a.font_size_pt,     a.line_spacing};
    auto project = lock_project(s);
    db::update_format_profile(*project, a.id, basics);
    return json(nullptr);
}

Reply delete_format_profile(const States& s, const args::DeleteFormatProfile& a) {
    auto project = lock_project(s);
    db::delete_format_profile(*project, a.id);
    return json(nullptr);
}

// The lock spans the whole copy, so no other command that takes it can change the source profile
// half-way through.
Reply duplicate_format_profile(const States& s, const args::DuplicateFormatProfile& a) {
    auto project = lock_project(s);
    return json(db::duplicate_format_profile(*project, a.source_id, a.new_name));
}

// Hands over one category of settings as text, leaving the basics to update_format_profile.
// Neither the category name nor the text is checked at this level, so a refusal can only come from
// the db call.
Reply update_profile_category(const States& s, const args::UpdateProfileCategory& a) {
    auto project = lock_project(s);
    db::update_profile_category(*project, a.profile_id, a.category, a.json);
    return json(nullptr);
}

Reply paste_format_profile_settings(const States& s, const args::PasteFormatProfileSettings& a) {
    const json& settings = a.settings;
    // Tested before the lock is taken, so a wrong shape fails without waiting for the project. An
    // array, a string or null is refused here; an empty object passes and reaches the db call.
    if (!settings.is_object()) {
        throw Error("settings must be a JSON object");
    }
    auto project = lock_project(s);
    db::paste_format_profile_settings(*project, a.target_id, settings);
    return json(nullptr);
}

Reply seed_format_profiles(const States& s, const args::SeedFormatProfiles&) {
    auto project = lock_project(s);
    // The active book is looked up under the same lock as the seeding, so both work on the same
    // open project. The command takes no book id: only the active book can be seeded through it.
    db::seed_default_profiles(*project, db::active_book_id(*project));
    return json(nullptr);
}

// Matter pages and exclusions

Reply get_format_pages(const States& s, const args::GetFormatPages&) {
    auto project = lock_project(s);
    return json_list(db::list_format_pages(*project));
}

// The position comes from the caller and is passed on as given; no free place is worked out here.
Reply add_format_page(const States& s, const args::AddFormatPage& a) {
    auto project = lock_project(s);
    return json(db::add_format_page(*project, a.page_role, a.title, a.position));
}

Reply update_format_page(const States& s, const args::UpdateFormatPage& a) {
    // Filled by position like ProfileBasics above, so a field added to PageFields or moved within
    // it needs the same change in this list.
    db::PageFields fields{a.page_role,  a.title,          a.content,           a.position,
                          a.include_in, a.vertical_align, a.ebook_metadata_tag};
    auto project = lock_project(s);
    db::update_format_page(*project, a.id, fields);
    return json(nullptr);
}

Reply delete_format_page(const States& s, const args::DeleteFormatPage& a) {
    auto project = lock_project(s);
    db::delete_format_page(*project, a.id);
    return json(nullptr);
}

Reply reorder_format_pages(const States& s, const args::ReorderFormatPages& a) {
    // The arguments are const, so the db call gets a copy of the list, made before the lock is
    // taken. The order of the ids is the request itself and must reach the call unchanged.
    auto ids = a.ids;
    auto project = lock_project(s);
    db::reorder_format_pages(*project, ids);
    return json(nullptr);
}

// An exclusion is a pair of page and profile. The page id goes first here and in the removal
// below; keep the two calls alike, or a removal would look for a different pair from the one
// added.
Reply add_page_exclusion(const States& s, const args::AddPageExclusion& a) {
    auto project = lock_project(s);
    db::add_page_exclusion(*project, a.page_id, a.profile_id);
    return json(nullptr);
}

Reply remove_page_exclusion(const States& s, const args::RemovePageExclusion& a) {
    auto project = lock_project(s);
    db::remove_page_exclusion(*project, a.page_id, a.profile_id);
    return json(nullptr);
}

// Takes no page or profile id, so the answer is not narrowed to one of them; a caller interested
// in a single profile has to pick out its pairs.
Reply list_page_exclusions(const States& s, const args::ListPageExclusions&) {
    auto project = lock_project(s);
    return json_list(db::list_all_page_exclusions(*project));
}

}  // namespace

// The handlers have internal linkage, so this table is the only way to reach them from outside: a
// new handler needs a line here. The text is the name under which the dispatcher finds the
// command, so changing it breaks the callers that use it.
void register_format_store_commands(CommandRegistry& r) {
    r.add("get_format_profiles", get_format_profiles);
    r.add("get_format_profile", get_format_profile);
    r.add("add_format_profile", add_format_profile);
    r.add("update_format_profile", update_format_profile);
    r.add("delete_format_profile", delete_format_profile);
    r.add("duplicate_format_profile", duplicate_format_profile);
    r.add("update_profile_category", update_profile_category);
    r.add("paste_format_profile_settings", paste_format_profile_settings);
    r.add("seed_format_profiles", seed_format_profiles);
    r.add("get_format_pages", get_format_pages);
    r.add("add_format_page", add_format_page);
    r.add("update_format_page", update_format_page);
    r.add("delete_format_page", delete_format_page);
    r.add("reorder_format_pages", reorder_format_pages);
    r.add("add_page_exclusion", add_page_exclusion);
    r.add("remove_page_exclusion", remove_page_exclusion);
    r.add("list_page_exclusions", list_page_exclusions);
}

}  // namespace tlw
