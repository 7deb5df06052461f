// Commands of the project store that open, close and delete project files and describe them for the
// home page's cards.
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/paths.hpp"
#include "db/project_files.hpp"
#include "db/project_hold.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// The pages typeset for a project go with its opening: a transition drops them after it ended the
// opening, so a compile still running for it can no longer keep its own.
void drop_typeset_pages(const States& s) { *s.format->document.lock() = KeptDocument{}; }

Reply open_project(const States& s, const args::OpenProject& a) {
    const std::string& path = checked_path_text(a.filepath);
    // Only a project file name is ever made a project, only a regular file is opened, and a file that
    // cannot be written is refused before anything is made or locked.
    db::check_project_file_name(path);
    db::check_project_file_kind(path);
    db::check_project_file_writable(path);
    // An open project whose file was replaced lets go of it first: its log and shared index, still
    // beside the name, would otherwise be read with the file now there.
    s.app->let_go_if_changed();
    db::check_project_file_not_empty(path);
    // Everything that can fail on the file happens before the open project is touched, and the hold
    // comes first: a project another process holds is refused before SQLite reads or writes it.
    db::ProjectHold hold = db::hold_project_file(path);
    db::Connection conn = db::open_project_file(path);
    s.app->open(path, std::move(conn), std::move(hold));
    drop_typeset_pages(s);
    return json(nullptr);
}

Reply close_project(const States& s, const args::CloseProject&) {
    s.app->close();
    drop_typeset_pages(s);
    return json(nullptr);
}

Reply delete_project_file(const States& s, const args::DeleteProjectFile& a) {
    const std::string& path = checked_path_text(a.path);
    db::check_project_file_name(path);
    // A project another process has open is refused before this one closes anything; held from here
    // on, the file cannot be opened elsewhere before it is gone.
    db::ProjectHold claim = db::hold_project_file_to_delete(path);
    s.app->close_if_open(path);
    if (s.app->instance == 0) {
        drop_typeset_pages(s);
    }
    db::delete_project_file(path, [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
    return json(nullptr);
}

Reply ensure_app_data_dir(const States& s, const args::EnsureAppDataDir&) {
    const auto& dir = s.handle->data_dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw Error(ec.message());
    }
    return json(dir.string());
}

Reply get_project_cover_by_path(const States&, const args::GetProjectCoverByPath& a) {
    const std::string& path = checked_path_text(a.filepath);
    db::check_project_file_kind(path);
    auto cover = db::project_cover(path);
    return cover ? db::to_json(*cover) : json(nullptr);
}

Reply get_project_book_title_by_path(const States&, const args::GetProjectBookTitleByPath& a) {
    const std::string& path = checked_path_text(a.filepath);
    db::check_project_file_kind(path);
    return db::to_json(db::project_card_info(path));
}

}  // namespace

void register_project_commands(CommandRegistry& r) {
    r.add("open_project", open_project);
    r.add("close_project", close_project);
    r.add("delete_project_file", delete_project_file);
    r.add("ensure_app_data_dir", ensure_app_data_dir);
    r.add("get_project_cover_by_path", get_project_cover_by_path);
    r.add("get_project_book_title_by_path", get_project_book_title_by_path);
}

}  // namespace tlw
