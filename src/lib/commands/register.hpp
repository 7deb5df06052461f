#pragma once
// The registration function of every command file in src/lib/commands/, under the area of the
// command table its commands belong to. Each file defines its function (model: sprints.cpp) and
// register_all_commands (register.cpp) calls each one once.
//
// A new command: its line in command_table.json, its function taking the generated argument record
// (`const args::AddAlias& a`, lib/command_args.hpp) and its `r.add` line in the file of its topic;
// a test compares the table with what is registered, so a missing line on either side fails there
// instead of answering "Command NAME not found" at run time.
// A new command file: its function declared here and called in register.cpp.
#include "lib/dispatcher.hpp"

namespace tlw {

// project
void register_project_commands(CommandRegistry& r);
void register_settings_commands(CommandRegistry& r);
void register_images_commands(CommandRegistry& r);

// manuscript
void register_books_commands(CommandRegistry& r);
void register_book_settings_commands(CommandRegistry& r);
void register_chapters_commands(CommandRegistry& r);
void register_versions_commands(CommandRegistry& r);
void register_comments_commands(CommandRegistry& r);
void register_planning_commands(CommandRegistry& r);
void register_word_counts_commands(CommandRegistry& r);
void register_writing_activity_commands(CommandRegistry& r);
void register_stats_commands(CommandRegistry& r);
void register_sprints_commands(CommandRegistry& r);

// story
void register_entities_commands(CommandRegistry& r);
void register_entity_notes_commands(CommandRegistry& r);
void register_entity_photos_commands(CommandRegistry& r);
void register_state_markers_commands(CommandRegistry& r);
void register_time_sections_commands(CommandRegistry& r);
void register_kanban_commands(CommandRegistry& r);
void register_diagrams_commands(CommandRegistry& r);

// search
void register_scanner_commands(CommandRegistry& r);
void register_entity_scan_commands(CommandRegistry& r);
void register_text_search_commands(CommandRegistry& r);

// analysis
void register_analysis_commands(CommandRegistry& r);
void register_library_commands(CommandRegistry& r);

// format
void register_format_store_commands(CommandRegistry& r);
void register_fonts_commands(CommandRegistry& r);
void register_format_commands(CommandRegistry& r);

// ebook
void register_epub_commands(CommandRegistry& r);
void register_import_commands(CommandRegistry& r);
void register_export_pdf_commands(CommandRegistry& r);

// words
void register_palettes_commands(CommandRegistry& r);
void register_spelling_commands(CommandRegistry& r);
void register_synonyms_commands(CommandRegistry& r);

}  // namespace tlw
