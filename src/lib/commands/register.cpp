// Registers every built command with the dispatcher; one line per command area.
#include "lib/dispatcher.hpp"

namespace tlw {

void register_project_commands(CommandRegistry& r);
void register_settings_commands(CommandRegistry& r);
void register_chapters_commands(CommandRegistry& r);
void register_word_counts_commands(CommandRegistry& r);
void register_writing_activity_commands(CommandRegistry& r);
void register_books_commands(CommandRegistry& r);
void register_versions_commands(CommandRegistry& r);
void register_comments_commands(CommandRegistry& r);
void register_planning_commands(CommandRegistry& r);
void register_stats_commands(CommandRegistry& r);
void register_sprints_commands(CommandRegistry& r);
void register_images_commands(CommandRegistry& r);
void register_book_settings_commands(CommandRegistry& r);

void register_all_commands(CommandRegistry& registry) {
    (void)registry;
    register_project_commands(registry);
    register_settings_commands(registry);
    register_chapters_commands(registry);
    register_word_counts_commands(registry);
    register_writing_activity_commands(registry);
    register_books_commands(registry);
    register_versions_commands(registry);
    register_comments_commands(registry);
    register_planning_commands(registry);
    register_stats_commands(registry);
    register_sprints_commands(registry);
    register_images_commands(registry);
    register_book_settings_commands(registry);
}

}  // namespace tlw
