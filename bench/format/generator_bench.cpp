// One `build_typst_markup` call for the shared 300-page book (book_builder.hpp), with the default
// print profile, with every option of the openers, bodies and headings on, and with the default
// matter pages, running headers and footers and drop caps; and the same with a tracking map of 500
// entries, as widow fitting hands it on its later passes. Target: at most 20 ms a call. The book's
// source (chapter blocks, settings, images) is gathered once, outside the timing, as the pipeline
// does before it calls the generator.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "book_builder.hpp"
#include "db/chapters.hpp"
#include "db/format_pages.hpp"
#include "db/format_profiles.hpp"
#include "db/project_files.hpp"
#include "format/generator.hpp"
#include "format/pipeline.hpp"
#include "ydoc/blocks.hpp"

namespace {

using namespace tlw;

// Measures how long turning a loaded book into Typst markup takes, apart from reading the database
// and typesetting. The first use of book() loads the profile, front pages and chapters into one
// shared Book, which later benchmarks reuse. Each benchmark hands run a profile, either the stored
// one or a copy with some JSON settings replaced, and a tracking map that is empty or has 500
// entries. run assembles the generator's input from these and times only the build_typst_markup
// call.
struct Book {
    db::Connection conn;
    db::FormatProfile profile;
    std::vector<format::MatterPageInput> front;
    std::vector<format::ChapterInput> chapters;
    std::uint64_t paragraphs = 0;
    std::size_t markup_bytes = 0;
};

// The static is filled by the lambda on the first call and is never freed, so the returned
// reference stays valid for the whole process. The connection stays open with it because run still
// reads images through it.
Book& book() {
    static Book* b = [] {
        auto* out = new Book{db::open_project_file(format::bench::book_project()), {}, {}, {}, 0, 0};
        // Takes the first listed profile as the default; at() throws if the project has none.
        out->profile = db::list_format_profiles(out->conn).at(0);
        for (auto& page : db::list_format_pages(out->conn)) {
            // Only front pages are kept; pages in any other position are left out of the measured
            // markup.
            if (page.position == "front") {
                out->front.push_back(format::MatterPageInput{.id = page.id,
                                                             .page_role = page.page_role,
                                                             .content = page.content,
                                                             .vertical_align = page.vertical_align});
            }
        }
        for (auto& c : db::list_chapters(out->conn)) {
            format::ChapterInput in;
            in.id = c.id;
            in.title = c.title;
            in.subtitle = c.subtitle;
            in.chapter_image_id = c.chapter_image_id;
            in.exclude_from_numbering = c.exclude_from_numbering;
            in.use_title_as_number = c.use_title_as_number;
            // Decoding the stored chapter bytes into blocks happens here, once, so the timings do
            // not include it.
            in.blocks = ydoc::extract_chapter_blocks_from_bytes(c.content);
            out->chapters.push_back(std::move(in));
        }
        return out;
    }();
    return *b;
}

void run(benchmark::State& state, const db::FormatProfile& profile, const format::TrackingMap& tracking) {
    Book& b = book();
    format::BookSource source;
    source.trim_width_in = profile.trim_width_in;
    source.trim_height_in = profile.trim_height_in;
    // Parses the profile's JSON columns before the loop, so a profile with more options adds no
    // parsing to the timed part.
    source.settings = format::read_profile_settings(profile);
    source.front_pages = b.front;
    source.chapters = b.chapters;
    source.texts = {"The Harbour Wall", "Mara Quill", "", ""};
    // Comes after the pages, chapters and settings are set, because the image ids are collected
    // from the source as filled so far.
    source.images = format::read_image_table(b.conn, format::referenced_image_ids(source), true);
    // Declared outside the loop so that the counters below can read the last result. Each
    // assignment also releases the previous markup, and that is part of the measured time.
    format::GeneratedMarkup out;
    for (auto _ : state) {
        out = format::build_typst_markup(source, tracking);
        benchmark::DoNotOptimize(out.markup.data());
    }
    state.counters["paragraphs"] = static_cast<double>(out.paragraph_count);
    // Counted in units of 1000 bytes, so 1,500,000 bytes shows as 1500.
    state.counters["markup_kB"] = static_cast<double>(out.markup.size()) / 1000;
    state.counters["images"] = static_cast<double>(out.images.size());
}

db::FormatProfile every_option() {
    // Works on a copy, so the shared book keeps its own profile. Each assignment below replaces a
    // whole JSON column, while the columns not named keep their stored values.
    db::FormatProfile p = book().profile;
    p.chapter_headings_json = R"({"start_on": "recto", "rule_above": true, "rule_below": true,
        "number_enabled": true, "number_format": "chapter_word", "number_style": "smallcaps",
        "title_style": "italic", "image_enabled": true, "image_position": "cover_heading"})";
    p.paragraph_json = R"({"paragraph_style": "both", "apply_when": "both"})";
    p.breaks_json = R"({"style": "custom", "custom_text": "~ * ~"})";
    p.print_layout_json = R"({"bleed_enabled": true})";
    p.header_footer_json = R"({"slots": {"recto_footer_center": {"content": "page_number"}}})";
    return p;
}

// The default matter pages with running heads on every side and drop caps that join paragraphs.
db::FormatProfile heads_and_drop_caps() {
    db::FormatProfile p = book().profile;
    p.paragraph_json = R"({"drop_cap_enabled": true, "drop_cap_continue": true, "drop_cap_ignore_indent": true,
        "small_caps_enabled": true, "apply_when": "both"})";
    // Fills five slots: page number and book title on the verso header, chapter title and page
    // number on the recto header, and a fixed text in the recto footer.
    p.header_footer_json = R"({"header_separator": true, "footer_separator": true, "margin_left_in": 0.1,
        "slots": {"verso_header_left": {"content": "page_number"}, "verso_header_center": {"content": "book_title",
        "style": "smallcaps"}, "recto_header_center": {"content": "chapter_title", "style": "italic"},
        "recto_header_right": {"content": "page_number"}, "recto_footer_center": {"content": "custom",
        "custom": "Proof"}}})";
    return p;
}

format::TrackingMap tracking_500() {
    format::TrackingMap map;
    // Keys are every fifth number from 0 to 2495, all distinct, so the map holds 500 entries.
    // Values cycle through -0.002, -0.004, -0.006 and -0.008; for i = 6 the entry is key 30 with
    // -0.006.
    for (std::uint64_t i = 0; i < 500; ++i) map[i * 5] = -0.002 * static_cast<double>(i % 4 + 1);
    return map;
}

void BM_Generate_Defaults(benchmark::State& state) { run(state, book().profile, {}); }
// The map is built as an argument, before run starts its loop, so its construction is not timed.
// The temporary lives until run returns, which keeps the reference valid.
void BM_Generate_Defaults_Tracking500(benchmark::State& state) { run(state, book().profile, tracking_500()); }
void BM_Generate_EveryOption(benchmark::State& state) { run(state, every_option(), {}); }
void BM_Generate_EveryOption_Tracking500(benchmark::State& state) { run(state, every_option(), tracking_500()); }
void BM_Generate_HeadsAndDropCaps(benchmark::State& state) { run(state, heads_and_drop_caps(), {}); }
void BM_Generate_HeadsAndDropCaps_Tracking500(benchmark::State& state) {
    run(state, heads_and_drop_caps(), tracking_500());
}

// Reported in milliseconds, the unit of the target for one call.
BENCHMARK(BM_Generate_Defaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_Defaults_Tracking500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_EveryOption)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_EveryOption_Tracking500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_HeadsAndDropCaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_HeadsAndDropCaps_Tracking500)->Unit(benchmark::kMillisecond);

}  // namespace
