// Sprint commands: create, start, pause, resume, report progress, finalise, delete and read writing
// sprints. Times come from the system clock here; the storage takes them as arguments.
#include "db/sprints.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// The progress fields that update_sprint_progress and finalize_sprint both carry.
template <class A>
db::SprintProgress progress_of(const A& a) {
    // This is positional initialisation, so the order here must match the field order of
    // db::SprintProgress. Two counts swapped by mistake could still compile.
    return db::SprintProgress{a.words_written, a.actual_seconds, a.paused_seconds, a.pace_samples, a.chapter_breakdown};
}

Reply create_sprint(const States& s, const args::CreateSprint& a) {
    // The project is obtained before the clock is read, so any wait for it falls before the
    // creation time, not after it. It stays held until the handler returns.
    auto project = lock_project(s);
    return json(db::create_sprint(*project, a.target_minutes, a.target_words, db::unix_now_ms()));
}

Reply start_sprint(const States& s, const args::StartSprint& a) {
    auto project = lock_project(s);
    db::start_sprint(*project, a.id, db::unix_now_ms());
    // Success without a result is answered as JSON null. A failure leaves as an exception instead,
    // which the dispatcher turns into an error outcome.
    return json(nullptr);
}

Reply pause_sprint(const States& s, const args::PauseSprint& a) {
    auto project = lock_project(s);
    // No time is handed over here. The length of the pause reaches the storage later, with the
    // resume or progress call.
    db::pause_sprint(*project, a.id);
    return json(nullptr);
}

Reply resume_sprint(const States& s, const args::ResumeSprint& a) {
    auto project = lock_project(s);
    // The caller supplies the paused total; nothing here measures the pause.
    db::resume_sprint(*project, a.id, a.paused_seconds_total);
    return json(nullptr);
}

Reply update_sprint_progress(const States& s, const args::UpdateSprintProgress& a) {
    auto project = lock_project(s);
    db::update_sprint_progress(*project, a.id, progress_of(a));
    return json(nullptr);
}

Reply finalize_sprint(const States& s, const args::FinalizeSprint& a) {
    auto project = lock_project(s);
    // The last progress, the final status and the end time go down in one storage call, so no
    // separate progress update is needed first.
    db::finalize_sprint(*project, a.id, a.final_status, progress_of(a), db::unix_now_ms());
    return json(nullptr);
}

Reply delete_sprint(const States& s, const args::DeleteSprint& a) {
    auto project = lock_project(s);
    db::delete_sprint(*project, a.id);
    return json(nullptr);
}

Reply get_sprint(const States& s, const args::GetSprint& a) {
    auto project = lock_project(s);
    return db::to_json(db::get_sprint(*project, a.id));
}

Reply list_sprints(const States& s, const args::ListSprints&) {
    auto project = lock_project(s);
    // Starting from an explicit array makes an empty result [] and not null, which is what a
    // default json would be.
    json out = json::array();
    for (const auto& sprint : db::list_sprints(*project)) {
        out.push_back(db::to_json(sprint));
    }
    return out;
}

Reply get_active_sprint(const States& s, const args::GetActiveSprint&) {
    auto project = lock_project(s);
    auto sprint = db::get_active_sprint(*project);
    // Having no active sprint is a normal answer, null, and not an error.
    return sprint ? db::to_json(*sprint) : json(nullptr);
}

}  // namespace

void register_sprints_commands(CommandRegistry& r) {
    r.add("create_sprint", create_sprint);
    r.add("start_sprint", start_sprint);
    r.add("pause_sprint", pause_sprint);
    r.add("resume_sprint", resume_sprint);
    r.add("update_sprint_progress", update_sprint_progress);
    r.add("finalize_sprint", finalize_sprint);
    r.add("delete_sprint", delete_sprint);
    r.add("get_sprint", get_sprint);
    r.add("list_sprints", list_sprints);
    r.add("get_active_sprint", get_active_sprint);
}

}  // namespace tlw
