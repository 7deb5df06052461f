// Writing statistics and writing settings commands: day totals, one day's saves and their hours, the
// manuscript's growth, and the daily goal with the session gap.
#include "db/stats.hpp"
#include "db/writing_settings.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// Converts rows of one type through the matching db::to_json overload. The call is
// namespace-qualified, so argument-dependent lookup does not apply: an overload for a new row type
// must be declared in a header included above. No rows give [], not null.
template <class T>
json list_json(const std::vector<T>& rows) {
    json out = json::array();
    for (const auto& r : rows) {
        out.push_back(db::to_json(r));
    }
    return out;
}

Reply get_daily_stats(const States& s, const args::GetDailyStats& a) {
    auto project = lock_project(s);
    // The number of days is passed on unchecked, so how zero or a negative count is treated is up
    // to the storage.
    return list_json(db::get_daily_stats(*project, a.days));
}

Reply get_all_daily_stats(const States& s, const args::GetAllDailyStats&) {
    auto project = lock_project(s);
    return list_json(db::get_all_daily_stats(*project));
}

Reply get_hourly_breakdown(const States& s, const args::GetHourlyBreakdown& a) {
    auto project = lock_project(s);
    return list_json(db::get_hourly_breakdown(*project, a.date));
}

Reply get_writing_activity(const States& s, const args::GetWritingActivity& a) {
    auto project = lock_project(s);
    return list_json(db::get_writing_activity(*project, a.date));
}

Reply get_manuscript_word_history(const States& s, const args::GetManuscriptWordHistory&) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& [date, words] : db::get_manuscript_word_history(*project)) {
        // Each entry is a two-element array and not an object: a day with 1200 words becomes
        // [date, 1200]. Readers depend on the position, so the order must stay.
        out.push_back(json::array({date, words}));
    }
    return out;
}

Reply get_writing_settings(const States& s, const args::GetWritingSettings&) {
    auto project = lock_project(s);
    return db::to_json(db::get_writing_settings(*project));
}

Reply update_writing_settings(const States& s, const args::UpdateWritingSettings& a) {
    auto project = lock_project(s);
    // Goal and session gap are passed together in one call, so a change to one of them is sent
    // along with the other.
    db::update_writing_settings(*project, a.daily_goal, a.session_gap_minutes);
    return json(nullptr);
}

}  // namespace

void register_stats_commands(CommandRegistry& r) {
    r.add("get_daily_stats", get_daily_stats);
    r.add("get_all_daily_stats", get_all_daily_stats);
    r.add("get_hourly_breakdown", get_hourly_breakdown);
    r.add("get_writing_activity", get_writing_activity);
    r.add("get_manuscript_word_history", get_manuscript_word_history);
    r.add("get_writing_settings", get_writing_settings);
    r.add("update_writing_settings", update_writing_settings);
}

}  // namespace tlw
