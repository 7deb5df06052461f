// Commands that read and write the open project's settings directly.
#include "db/settings.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// Reads and writes single settings of the open project, each handler holding the project lock
// across one storage call. Reads answer the value, writes answer null.
Reply get_project_setting(const States& s, const args::GetProjectSetting& a) {
    auto project = lock_project(s);
    auto value = db::get_project_setting(*project, a.key);
    // A missing value answers null, which the caller can tell apart from a setting stored as an
    // empty string.
    return value ? json(*value) : json(nullptr);
}

Reply set_project_setting(const States& s, const args::SetProjectSetting& a) {
    auto project = lock_project(s);
    db::set_project_setting(*project, a.key, a.value);
    return json(nullptr);
}

// Loads the backup settings as a whole and answers only the interval, in minutes, the unit
// set_backup_interval takes.
Reply get_backup_interval(const States& s, const args::GetBackupInterval&) {
    auto project = lock_project(s);
    return json(db::get_backup_settings(*project).interval_minutes);
}

Reply set_backup_interval(const States& s, const args::SetBackupInterval& a) {
    auto project = lock_project(s);
    db::set_backup_interval(*project, a.minutes);
    return json(nullptr);
}

}  // namespace

void register_settings_commands(CommandRegistry& r) {
    r.add("get_project_setting", get_project_setting);
    r.add("set_project_setting", set_project_setting);
    r.add("get_backup_interval", get_backup_interval);
    r.add("set_backup_interval", set_backup_interval);
}

}  // namespace tlw
