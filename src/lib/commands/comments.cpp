// Comment commands: the rows behind the notes the author pins into a chapter's text.
#include "db/comments.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// Replies with a JSON array in the order the database layer returns the rows. When it returns
// none, the reply is an empty array and not null, so a caller can loop over it without a check.
Reply get_chapter_comments(const States& s, const args::GetChapterComments& a) {
    auto project = lock_project(s);
    json out = json::array();
    for (const auto& c : db::get_chapter_comments(*project, a.chapter_id)) {
        out.push_back(db::to_json(c));
    }
    return out;
}

// The reply is the value the insert returns, while update and delete reply null. The note text is
// handed on as received.
Reply add_comment(const States& s, const args::AddComment& a) {
    auto project = lock_project(s);
    return json(db::add_comment(*project, a.chapter_id, a.note_text));
}

Reply update_comment(const States& s, const args::UpdateComment& a) {
    auto project = lock_project(s);
    db::update_comment(*project, a.id, a.note_text);
    return json(nullptr);
}

Reply delete_comment(const States& s, const args::DeleteComment& a) {
    auto project = lock_project(s);
    db::delete_comment(*project, a.id);
    return json(nullptr);
}

}  // namespace

// The string is the name callers send, so renaming a handler function does not rename its command.
void register_comments_commands(CommandRegistry& r) {
    r.add("get_chapter_comments", get_chapter_comments);
    r.add("add_comment", add_comment);
    r.add("update_comment", update_comment);
    r.add("delete_comment", delete_comment);
}

}  // namespace tlw
