// Registers every built command with the dispatcher: one line per command file, by area.
#include "lib/commands/register.hpp"

namespace tlw {

// Fills the dispatcher's registry by calling the register function of each command area in turn.
// The calls share nothing but the registry passed to them. Leaving one out still compiles and
// links, but the commands of that area are then unknown to the dispatcher, so a function declared
// in register.hpp needs its call here as well.
void register_all_commands(CommandRegistry& registry) {
    // project
    register_project_commands(registry);
    register_settings_commands(registry);
    register_images_commands(registry);

    // manuscript
    register_books_commands(registry);
    register_book_settings_commands(registry);
    register_chapters_commands(registry);
    register_versions_commands(registry);
    register_comments_commands(registry);
    register_planning_commands(registry);
    register_word_counts_commands(registry);
    register_writing_activity_commands(registry);
    register_stats_commands(registry);
    register_sprints_commands(registry);

    // story
    register_entities_commands(registry);
    register_entity_notes_commands(registry);
    register_entity_photos_commands(registry);
    register_state_markers_commands(registry);
    register_time_sections_commands(registry);
    register_kanban_commands(registry);
    register_diagrams_commands(registry);

    // search
    register_scanner_commands(registry);
    register_entity_scan_commands(registry);
    register_text_search_commands(registry);

    // analysis
    register_analysis_commands(registry);
    register_library_commands(registry);

    // format
    register_format_store_commands(registry);
    register_fonts_commands(registry);
    register_format_commands(registry);

    // These three calls form the group headed "ebook" in register.hpp; keep both files in the same
    // grouping so they can be compared line by line.
    register_epub_commands(registry);
    register_import_commands(registry);
    register_export_pdf_commands(registry);

    // words
    register_palettes_commands(registry);
    register_spelling_commands(registry);
    register_synonyms_commands(registry);
}

}  // namespace tlw
