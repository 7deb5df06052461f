// Writing activity reports from the editor: word-count changes and typed words.
#include "db/writing_activity.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply log_writing_activity(const States& s, const args::LogWritingActivity& a) {
    auto project = lock_project(s);
    // All three numbers come from the caller; the delta is not checked against the totals. Their
    // order matters, as swapped counts could still compile.
    db::log_writing_activity(*project, a.chapter_id, a.chapter_words, a.manuscript_words, a.words_delta);
    return json(nullptr);
}

Reply log_typed_words(const States& s, const args::LogTypedWords& a) {
    auto project = lock_project(s);
    // Only a count is passed, without a chapter, so typed words are not tied to one here.
    db::log_typed_words(*project, a.count);
    return json(nullptr);
}

}  // namespace

void register_writing_activity_commands(CommandRegistry& r) {
    r.add("log_writing_activity", log_writing_activity);
    r.add("log_typed_words", log_typed_words);
}

}  // namespace tlw
