// The prose analyses of the active book. Each command holds the project for its whole run, reads
// every live chapter's plain text through the open project's cache (a chapter that does not decode
// fails the command) and answers the analysis module's record; `extract_dialogue_in_text` works on
// the text it is sent and needs no project.
#include "analysis/analysis.hpp"
#include "db/chapter_texts.hpp"
#include "db/chapters.hpp"
#include "db/entities.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "scanner/scanner.hpp"

namespace tlw {
namespace {

Reply chapter_analysis(const States& s, const args::ChapterAnalysis&) {
    auto project = lock_project(s);
    // The block count needs the documents themselves, so this one reads the full chapter rows.
    const std::vector<db::Chapter> chapters = db::list_chapters(*project);
    // The commands here that need both locks take the project first and the text cache second.
    // Taking them the other way round could deadlock with these.
    auto texts = s.app->texts.lock();
    // Starts as an array, so a book without chapters answers [] and not null.
    json out = json::array();
    for (const db::Chapter& chapter : chapters) {
        const auto text = scanner::chapter_plain_text(chapter, *texts);
        analysis::ChapterStats stats = analysis::chapter_stats(text->text, analysis::block_count(chapter.content));
        // The analysis sees only the text and a count, so the chapter's identity is filled in
        // afterwards.
        stats.chapter_id = chapter.id;
        stats.chapter_title = chapter.title;
        out.push_back(analysis::to_json(stats));
    }
    return out;
}

Reply pacing_analysis(const States& s, const args::PacingAnalysis&) {
    auto project = lock_project(s);
    auto texts = s.app->texts.lock();
    json out = json::array();
    // The loop keeps the returned list alive until it ends, so the references to chapter and text
    // hold throughout the body.
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        analysis::PacingChapter pacing = analysis::pacing(text->text);
        pacing.chapter_id = chapter.id;
        pacing.chapter_title = chapter.title;
        out.push_back(analysis::to_json(pacing));
    }
    return out;
}

Reply paragraph_length_analysis(const States& s, const args::ParagraphLengthAnalysis&) {
    auto project = lock_project(s);
    auto texts = s.app->texts.lock();
    json chapters = json::array();
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        analysis::ParagraphChapter paragraphs = analysis::paragraph_lengths(text->text);
        paragraphs.chapter_id = chapter.id;
        paragraphs.chapter_title = chapter.title;
        chapters.push_back(analysis::to_json(paragraphs));
    }
    // The list is wrapped in an object here, whereas the pacing and chapter analyses answer a bare
    // array.
    return json{{"chapters", std::move(chapters)}};
}

// The plain text of `id` when it is a live chapter of the active book; "Chapter not found" otherwise
// (another book's chapter, a binned chapter or a version).
std::string live_chapter_text(ProjectLock& project, const States& s, std::int64_t id) {
    for (const db::Chapter& chapter : db::list_chapters(*project)) {
        if (chapter.id != id) continue;
        // The cache is locked only once the chapter is found, and only that chapter's text is
        // asked for.
        auto texts = s.app->texts.lock();
        // Returned by value, so the caller's text stays valid after the cache lock is released on
        // leaving the loop.
        return scanner::chapter_plain_text(chapter, *texts)->text;
    }
    throw Error("Chapter not found");
}

json ranges_json(const std::vector<analysis::DialogueRange>& ranges) {
    json out = json::array();
    for (const analysis::DialogueRange& r : ranges) out.push_back(analysis::to_json(r));
    return out;
}

Reply get_chapter_dialogue(const States& s, const args::GetChapterDialogue& a) {
    auto project = lock_project(s);
    // The cache is already free again when the ranges are worked out; the project is still held.
    return ranges_json(analysis::dialogue_ranges(live_chapter_text(project, s, a.chapter_id)));
}

Reply extract_dialogue_in_text(const States&, const args::ExtractDialogueInText& a) {
    return ranges_json(analysis::dialogue_ranges(a.text));
}

Reply debug_dialogue_spans(const States& s, const args::DebugDialogueSpans& a) {
    auto project = lock_project(s);
    // Finds its text by the same lookup as get_chapter_dialogue, so both commands look at the same
    // characters and fail alike on an unknown chapter.
    return analysis::dialogue_report(live_chapter_text(project, s, a.chapter_id), a.around_pos);
}

Reply readability_analysis(const States& s, const args::ReadabilityAnalysis&) {
    auto project = lock_project(s);
    auto texts = s.app->texts.lock();
    // Gathers the whole book: each chapter's record is moved into it in turn, and it is turned
    // into JSON once, after the last. Without chapters the record is answered as it was
    // initialised.
    analysis::ReadabilityAnalysis book;
    for (const auto& [chapter, text] : db::live_chapter_texts(*project, *texts)) {
        analysis::ReadabilityChapter r = analysis::readability(text->text);
        r.chapter_id = chapter.id;
        r.chapter_title = chapter.title;
        analysis::add_chapter(book, std::move(r));
    }
    return analysis::to_json(book);
}

Reply generate_heatmap(const States& s, const args::GenerateHeatmap& a) {
    analysis::check_heatmap_ids(a.entity_ids);  // refused before any chapter is read
    auto project = lock_project(s);
    // Entities and chapters are read under one project lock, so the heatmap compares names and
    // texts of the same state.
    const std::vector<db::Entity> entities = db::list_entities(*project);
    auto texts = s.app->texts.lock();
    const auto chapters = db::live_chapter_texts(*project, *texts);
    return analysis::to_json(analysis::heatmap(entities, a.entity_ids, chapters));
}

// The chapters of the active book with their texts, for the analyses that read the whole manuscript.
template <typename Analyse>
Reply whole_book(const States& s, Analyse analyse) {
    auto project = lock_project(s);
    auto texts = s.app->texts.lock();
    // The callback runs while both locks are held, so it must not take either again. The chapter
    // list is a temporary that ends with this statement; a result has to own its data and keep no
    // reference to it.
    return analyse(db::live_chapter_texts(*project, *texts));
}

Reply word_frequency(const States& s, const args::WordFrequency& a) {
    analysis::WordFrequencyOptions options;
    options.min_length = a.min_length;
    options.min_count = a.min_count;
    options.window_size = a.window_size;
    // Capturing the options by reference is enough, because whole_book calls the function before
    // it returns and does not store it.
    return whole_book(s, [&](const std::vector<db::ChapterText>& chapters) {
        json out = json::array();
        // Bound as non-const so that each record can be moved into its JSON form; the list is a
        // temporary that nobody reads afterwards.
        for (analysis::WordFrequency& w : analysis::word_frequency(chapters, options)) {
            out.push_back(analysis::to_json(std::move(w)));
        }
        return out;
    });
}

Reply weak_word_analysis(const States& s, const args::WeakWordAnalysis&) {
    return whole_book(s, [](const std::vector<db::ChapterText>& chapters) {
        return analysis::to_json(analysis::weak_word_analysis(chapters));
    });
}

Reply adverb_analysis(const States& s, const args::AdverbAnalysis&) {
    return whole_book(s, [](const std::vector<db::ChapterText>& chapters) {
        return analysis::to_json(analysis::adverb_analysis(chapters));
    });
}

Reply find_similar_phrases(const States& s, const args::FindSimilarPhrases& a) {
    const std::uint64_t min_words = a.min_words;
    const double min_similarity = a.min_similarity;
    // The groups are turned into JSON inside the callback, while the chapters they were found in
    // still exist.
    return whole_book(s, [&](const std::vector<db::ChapterText>& chapters) {
        json out = json::array();
        for (const analysis::SimilarGroup& g : analysis::find_similar_phrases(chapters, min_words, min_similarity)) {
            out.push_back(analysis::to_json(g));
        }
        return out;
    });
}

}  // namespace

// The command functions have internal linkage, so this list is the only way to them from outside;
// a new analysis needs a line here as well as its function.
void register_analysis_commands(CommandRegistry& r) {
    r.add("chapter_analysis", chapter_analysis);
    r.add("pacing_analysis", pacing_analysis);
    r.add("paragraph_length_analysis", paragraph_length_analysis);
    r.add("get_chapter_dialogue", get_chapter_dialogue);
    r.add("extract_dialogue_in_text", extract_dialogue_in_text);
    r.add("debug_dialogue_spans", debug_dialogue_spans);
    r.add("readability_analysis", readability_analysis);
    r.add("generate_heatmap", generate_heatmap);
    r.add("word_frequency", word_frequency);
    r.add("weak_word_analysis", weak_word_analysis);
    r.add("adverb_analysis", adverb_analysis);
    r.add("find_similar_phrases", find_similar_phrases);
}

}  // namespace tlw
