#include "format/pipeline.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <optional>
#include <set>

#include "db/active_book.hpp"
#include "db/books.hpp"
#include "db/chapters.hpp"
#include "db/format_pages.hpp"
#include "db/images.hpp"
#include "db/settings.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "format/line_counting.hpp"
#include "format/settings_catalogue.hpp"
#include "format/typst_values.hpp"
#include "log/log.hpp"
#include "ydoc/blocks.hpp"

namespace tlw::format {
namespace {

constexpr const char* kTarget = "tlw::format";
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A read that may fail without failing the compile: its failure gives the empty text.
template <class Read>
std::string text_or_empty(Read read) {
    try {
        return read().value_or(std::string());
    } catch (const Error&) {
        return {};
    }
}

// Logs once for the book the span font sizes the engine cannot take: the generator leaves each out
// of its span, and the author learns where the first one is.
void log_unusable_span_sizes(const std::vector<ChapterInput>& chapters) {
    std::uint64_t count = 0;
    std::string first;
    for (const auto& chapter : chapters) {
        for (const auto& block : chapter.blocks) {
            for (const auto& span : block.spans) {
                if (!span.font_size || span.font_size->empty() || typst_text_size(*span.font_size)) continue;
                if (count++ == 0) {
                    first = typst_string(*span.font_size) + " in chapter " + std::to_string(chapter.id) + " (" +
                            typst_string(chapter.title) + ")";
                }
            }
        }
    }
    if (count == 0) return;
    log::info(kTarget, "[format] " + std::to_string(count) +
                           " font size(s) the typesetting cannot take left out of their text, the first " + first);
}

// One pass through the engine of markup made in `markup_ms`, its times added to the timing.
TypesetPass compile_pass(GeneratedMarkup markup, double markup_ms, EngineContext& engine, CompileTiming& timing,
                         std::vector<PassTiming>& times) {
    TypesetPass pass;
    pass.markup = std::move(markup);
    PassTiming time;
    time.markup_ms = markup_ms;
    timing.markup_build_ms += markup_ms;

    auto compile_start = Clock::now();
    get_or_init_fonts(engine.fonts);
    CompileInput input;
    input.markup = pass.markup.markup;
    input.images = pass.markup.images;
    input.labels = pass.markup.labels;
    input.paragraphs = pass.markup.paragraph_count;
    input.parts = pass.markup.parts;
    input.definitions_end = pass.markup.definitions_end;
    input.pass = times.size();
    pass.document = compile_document(engine.engine, input, engine.temp_dir);
    time.compile_ms = ms_since(compile_start);
    time.engine_ms = pass.document->engine_ms;
    time.engine_rss = engine.engine.last_rss();
    timing.typst_compile_ms += time.compile_ms;
    times.push_back(time);
    return pass;
}

}  // namespace

WidowSettings widow_settings(const ParagraphSettings& paragraph) {
    return WidowSettings{.fix_widows = paragraph.fix_widows, .widow_max_lines = paragraph.widow_max_lines};
}

WidowSettings widow_settings(const db::FormatProfile& profile) {
    // Only a whole number without a fraction part counts: 2.0 and -1 fall back like a missing key.
    return widow_settings(read_paragraph_settings(parse_category_json(profile.paragraph_json)));
}

SectionPages resolve_section_pages(const CompiledDocument& doc, const std::vector<std::string>& labels) {
    SectionPages out;
    for (const auto& label : labels) {
        if (out.count(label)) continue;
        // The engine located every label the compile asked about; any other is not in the document.
        for (std::size_t i = 0; i < doc.labels.size() && i < doc.label_pages.size(); ++i) {
            if (doc.labels[i] == label) {
                if (doc.label_pages[i]) out.emplace(label, *doc.label_pages[i]);
                break;
            }
        }
    }
    return out;
}

std::vector<std::optional<std::uint64_t>> paragraph_pages(const CompiledDocument& doc, std::uint64_t count) {
    std::vector<std::optional<std::uint64_t>> out(count);
    for (std::uint64_t i = 0; i < count && i < doc.paragraph_pages.size(); ++i) out[i] = doc.paragraph_pages[i];
    return out;
}

ImageTable read_image_table(db::Connection& conn, const std::set<std::int64_t>& ids, bool preview) {
    ImageTable table;
    for (std::int64_t id : ids) {
        std::optional<db::ImageBlobData> blob;
        try {
            blob = preview ? db::get_image_preview_or_original(conn, id) : db::get_image_blob(conn, id);
        } catch (const std::exception&) {
            continue;  // a storage error leaves the image out, like a missing one
        }
        if (blob) table.emplace(id, stored_image(std::move(blob->data), blob->mime));
    }
    return table;
}

BookSource read_book_source(db::Connection& conn, const db::FormatProfile& profile, bool preview,
                            CompileTiming& timing) {
    BookSource source;
    source.trim_width_in = profile.trim_width_in;
    source.trim_height_in = profile.trim_height_in;
    source.settings = read_profile_settings(profile);
    hold_page_geometry(source);

    auto db_start = Clock::now();
    std::vector<db::FormatPage> pages = db::list_format_pages(conn);
    std::vector<std::int64_t> excluded_ids = db::list_excluded_page_ids_for_profile(conn, profile.id);
    std::set<std::int64_t> excluded(excluded_ids.begin(), excluded_ids.end());
    std::vector<db::Chapter> chapters = db::list_chapters(conn);
    timing.db_load_ms += ms_since(db_start);
    for (auto& page : pages) {
        const bool front = page.position == "front";
        if (excluded.count(page.id) || (!front && page.position != "back")) continue;
        (front ? source.front_pages : source.back_pages)
            .push_back(MatterPageInput{.id = page.id,
                                       .page_role = std::move(page.page_role),
                                       .content = std::move(page.content),
                                       .vertical_align = std::move(page.vertical_align)});
    }

    auto extract_start = Clock::now();
    for (const auto& row : chapters) {
        ChapterInput chapter;
        chapter.id = row.id;
        chapter.title = row.title;
        chapter.subtitle = row.subtitle;
        chapter.chapter_image_id = row.chapter_image_id;
        chapter.exclude_from_numbering = row.exclude_from_numbering;
        chapter.use_title_as_number = row.use_title_as_number;
        chapter.blocks = ydoc::extract_chapter_blocks_from_bytes(row.content);
        source.chapters.push_back(std::move(chapter));
    }
    timing.ydoc_extract_ms += ms_since(extract_start);
    timing.chapter_count = source.chapters.size();
    log_unusable_span_sizes(source.chapters);

    source.texts.title = text_or_empty([&] { return db::get_book_title(conn, db::active_book_id(conn)); });
    source.texts.author_name = text_or_empty([&] { return db::book_setting(conn, "author_name"); });
    source.texts.series_name = text_or_empty([&] { return db::book_setting(conn, "series_name"); });
    source.texts.series_number = text_or_empty([&] { return db::book_setting(conn, "series_number"); });

    auto images_start = Clock::now();
    source.images = read_image_table(conn, referenced_image_ids(source), preview);
    timing.db_load_ms += ms_since(images_start);
    return source;
}

namespace {

constexpr std::uint64_t kMaxFittingPasses = 6;

// A pass's sections, chapter-ending report and body lines by page, for measuring its chapters.
struct PassMeasure {
    SectionPages sections;
    DepthReport report;
    std::vector<std::vector<Line>> lines;
    std::uint64_t page_count = 0;
};

// The pages of the section labelled `label` in a pass of `page_count` pages: from its start to the
// next section's start (or the end); none when the engine did not find it.
struct PageSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

std::optional<PageSpan> section_span(const SectionPages& sections, std::uint64_t page_count, const std::string& label) {
    auto found = sections.find(label);
    if (found == sections.end()) return std::nullopt;
    PageSpan span{.start = found->second, .end = page_count};
    for (const auto& [other, page] : sections) {
        if (page > span.start) span.end = std::min(span.end, page);
    }
    return span;
}

// The "tlw-ch-" labels of `markup`, one per chapter in order.
std::vector<std::string> chapter_labels(const GeneratedMarkup& markup) {
    std::vector<std::string> out;
    for (const auto& label : markup.labels) {
        if (label.starts_with("tlw-ch-")) out.push_back(label);
    }
    return out;
}

// The page of each numbered paragraph of `chapter` from the chapter's first page `start`; none
// when the engine did not find one of them on or after it.
std::optional<std::vector<std::uint64_t>> paragraph_pages_from(const CompiledDocument& doc,
                                                               const ChapterParagraphs& chapter, std::uint64_t start) {
    std::vector<std::uint64_t> out;
    for (std::size_t k = 0; k < chapter.chars_to_end.size(); ++k) {
        const std::size_t n = chapter.first + k;
        if (n >= doc.paragraph_pages.size() || !doc.paragraph_pages[n] || *doc.paragraph_pages[n] < start) {
            return std::nullopt;
        }
        out.push_back(*doc.paragraph_pages[n] - start);
    }
    return out;
}

// Measures a pass: its sections, its counted body lines by page and the report over them.
PassMeasure measure_pass(const TypesetPass& pass, std::uint64_t widow_max_lines) {
    PassMeasure m;
    m.sections = resolve_section_pages(*pass.document, pass.markup.labels);
    m.lines = counted_lines_by_page(*pass.document);
    m.page_count = pass.document->page_count;
    m.report = analyze_depth(
        m.page_count, m.sections, true, widow_max_lines,
        [&](std::uint64_t i) { return i < m.lines.size() ? m.lines[i] : std::vector<Line>{}; },
        LineSource::CountedBody);
    return m;
}

// How chapter `chapter` (labelled `label`) ends and is laid out in a measured pass of `doc`, its
// tracking left empty; none when the engine did not find its start or one of its paragraphs.
std::optional<SettledChapter> measure_chapter(const PassMeasure& m, const CompiledDocument& doc,
                                              const ChapterParagraphs& chapter, const std::string& label) {
    const std::optional<PageSpan> span = section_span(m.sections, m.page_count, label);
    if (!span) return std::nullopt;
    std::optional<std::vector<std::uint64_t>> paragraphs = paragraph_pages_from(doc, chapter, span->start);
    if (!paragraphs) return std::nullopt;
    SettledChapter settled;
    settled.paragraph_pages = std::move(*paragraphs);
    for (std::uint64_t page = span->start; page < span->end && page < m.lines.size(); ++page) {
        if (m.lines[page].empty()) continue;
        settled.baselines.resize(page - span->start + 1);
        for (const Line& line : m.lines[page]) settled.baselines.back().push_back(line.y);
    }
    for (const PageDepth& widow : m.report.pages) {
        settled.widow = settled.widow || (widow.page > span->start && widow.page <= span->end);
    }
    return settled;
}

// Each chapter of a measured pass, as `measure_chapter` finds it.
std::vector<std::optional<SettledChapter>> measure_chapters(const PassMeasure& m, const TypesetPass& pass) {
    const std::vector<std::string> labels = chapter_labels(pass.markup);
    std::vector<std::optional<SettledChapter>> out;
    for (std::size_t i = 0; i < pass.markup.chapters.size() && i < labels.size(); ++i) {
        out.push_back(measure_chapter(m, *pass.document, pass.markup.chapters[i], labels[i]));
    }
    return out;
}

// The paragraphs' tracking of chapter `chapter`, by paragraph from its first.
std::vector<double> chapter_tracking(const ChapterParagraphs& chapter, const TrackingMap& tracking) {
    std::vector<double> out;
    for (std::size_t k = 0; k < chapter.chars_to_end.size(); ++k) {
        auto t = tracking.find(chapter.first + k);
        out.push_back(t == tracking.end() ? 0.0 : t->second);
    }
    return out;
}

// The markup of `book` with only the chapters `chapters` (ascending indexes): everything before
// the first chapter, then each of those chapters from its page break to its body's end. A chapter
// breaks its lines here as in the whole book, since each starts on a page of its own.
GeneratedMarkup chapters_only(const GeneratedMarkup& book, const std::vector<std::size_t>& chapters) {
    GeneratedMarkup out;
    const std::vector<std::string> labels = chapter_labels(book);
    for (const auto& label : book.labels) {
        if (!label.starts_with("tlw-ch-")) out.labels.push_back(label);
    }
    out.markup = book.markup.substr(0, book.chapters.empty() ? book.markup.size() : book.chapters.front().markup_start);
    for (std::size_t i : chapters) {
        if (i >= book.chapters.size() || i >= book.parts.size() || i >= labels.size()) continue;
        ChapterParagraphs chapter = book.chapters[i];
        const auto [body_start, body_end] = book.parts[i];
        const std::size_t start = out.markup.size();
        out.markup.append(book.markup, chapter.markup_start, body_end - chapter.markup_start);
        out.parts.emplace_back(start + (body_start - chapter.markup_start), out.markup.size());
        chapter.markup_start = start;
        out.chapters.push_back(std::move(chapter));
        out.labels.push_back(labels[i]);
    }
    out.images = book.images;
    out.paragraph_count = book.paragraph_count;
    out.definitions_end = book.definitions_end;
    out.line_chars = book.line_chars;
    return out;
}

// Sets in `tracking` what `book` kept for each chapter of `probe` (named by `keys`); answers those
// chapters by index, with what was kept.
std::map<std::size_t, SettledChapter> seed_kept_chapters(const SettledBook& book, const GeneratedMarkup& probe,
                                                         const std::vector<std::string>& keys, TrackingMap& tracking) {
    std::map<std::size_t, SettledChapter> seeds;
    for (std::size_t i = 0; i < keys.size() && i < probe.chapters.size(); ++i) {
        auto found = book.chapters.find(keys[i]);
        const ChapterParagraphs& paragraphs = probe.chapters[i];
        if (found == book.chapters.end() || found->second.tracking.size() != paragraphs.chars_to_end.size()) continue;
        for (std::size_t k = 0; k < found->second.tracking.size(); ++k) {
            if (found->second.tracking[k] != 0) tracking[paragraphs.first + k] = found->second.tracking[k];
        }
        seeds.emplace(i, found->second);
    }
    return seeds;
}

// Tightens the paragraphs of every chapter that ends in a widow of `report`, from the chapter's
// first page to its last; answers whether any tracking changed.
bool tighten(const TypesetPass& pass, const SectionPages& sections, const DepthReport& report, TrackingMap& tracking) {
    constexpr double kFirstStep = -0.002;
    constexpr double kFloor = -0.02;
    const auto paragraphs = paragraph_pages(*pass.document, pass.markup.paragraph_count);
    const std::vector<std::uint64_t> starts = chapter_starts(sections);
    std::set<std::uint64_t> affected;
    for (const auto& widow : report.pages) {
        const std::uint64_t last = widow.page - 1;
        std::uint64_t first = 0;
        for (std::uint64_t s : starts) {
            if (s <= last) first = s;
        }
        for (std::uint64_t n = 0; n < paragraphs.size(); ++n) {
            if (paragraphs[n] && *paragraphs[n] >= first && *paragraphs[n] <= last) affected.insert(n);
        }
    }
    bool changed = false;
    for (std::uint64_t n : affected) {
        auto it = tracking.find(n);
        const double v = it == tracking.end() ? 0.0 : it->second;
        if (v <= kFloor + 1e-9) continue;  // already at the floor
        tracking[n] = v == 0.0 ? kFirstStep : std::max(2 * v, kFloor);
        changed = true;
    }
    return changed;
}

}  // namespace

std::uint64_t fit_widows(TypesetPass& current, TrackingMap& tracking, std::uint64_t widow_max_lines,
                         const RunPassFn& run_pass) {
    std::uint64_t passes = 0;
    while (passes < kMaxFittingPasses) {
        const SectionPages sections = resolve_section_pages(*current.document, current.markup.labels);
        const DepthReport report = analyze_depth(*current.document, sections, true, widow_max_lines);
        if (report.pages.empty() || !tighten(current, sections, report, tracking)) break;
        current = run_pass(tracking);
        ++passes;
    }
    return passes;
}

namespace {

// Compiles the chapters of the given indexes (ascending) alone with the tracking map given.
using RunChaptersFn = std::function<TypesetPass(const TrackingMap& tracking, const std::vector<std::size_t>& chapters)>;

struct ApartFitting {
    std::uint64_t passes = 0;
    bool held = true;  // the whole book's last pass measured every chapter as fitting had
    /// How each chapter ends in the pass `current` is left with (tracking left empty); none for a
    /// chapter whose start the engine did not find.
    std::vector<std::optional<SettledChapter>> chapters;
    DepthReport report;  // of the pass `current` is left with
};

// Widow fitting as `fit_widows` does it, from the book's first pass `current` measured as
// `first`, but each fitting pass compiles only the chapters the pass before tightened: a chapter
// breaks its lines the same whatever chapters stand around it, so it takes the same steps as in
// the whole book. When any pass ran, one pass of the whole book (the one `current` is left with)
// ends it, and every chapter must measure there as it did in its own last pass; `held` says
// whether each did. That pass counts each chapter's lines as the chapter's own passes did, so the
// engine lays out again only the chapters fitting tightened.
ApartFitting fit_chapters_apart(TypesetPass& current, const PassMeasure& first, TrackingMap& tracking,
                                std::uint64_t widow_max_lines, const RunPassFn& run_book,
                                const RunChaptersFn& run_chapters) {
    ApartFitting out;
    const std::vector<ChapterParagraphs> chapters = current.markup.chapters;
    const std::vector<std::string> labels = chapter_labels(current.markup);
    std::vector<std::size_t> walking;  // the chapters of `walked`, by index in the book
    for (std::size_t i = 0; i < chapters.size() && i < labels.size(); ++i) walking.push_back(i);
    std::map<std::size_t, std::optional<SettledChapter>> measured;  // where each chapter stopped
    TypesetPass walked = current;
    PassMeasure m = first;
    while (true) {
        const TrackingMap before = tracking;
        if (out.passes < kMaxFittingPasses && !m.report.pages.empty()) tighten(walked, m.sections, m.report, tracking);
        std::vector<std::size_t> tightened;
        for (std::size_t i : walking) {
            if (chapter_tracking(chapters[i], tracking) != chapter_tracking(chapters[i], before)) {
                tightened.push_back(i);
            } else {
                measured[i] = measure_chapter(m, *walked.document, chapters[i], labels[i]);
            }
        }
        if (tightened.empty()) break;
        walked = run_chapters(tracking, tightened);
        walking = std::move(tightened);
        m = measure_pass(walked, widow_max_lines);
        ++out.passes;
    }
    out.chapters.resize(labels.size());
    if (out.passes == 0) {
        // No chapter was tightened, so each was measured in the book's first pass.
        for (auto& [i, chapter] : measured) out.chapters[i] = std::move(chapter);
        out.report = first.report;
        return out;
    }
    current = run_book(tracking);
    const PassMeasure book = measure_pass(current, widow_max_lines);
    out.report = book.report;
    for (const auto& [i, want] : measured) {
        out.chapters[i] = measure_chapter(book, *current.document, chapters[i], labels[i]);
        if (out.chapters[i] != want) out.held = false;
    }
    return out;
}

// Each chapter's tracking set into what was measured of it.
std::vector<std::optional<SettledChapter>> with_tracking(std::vector<std::optional<SettledChapter>> chapters,
                                                         const GeneratedMarkup& probe, const TrackingMap& tracking) {
    for (std::size_t i = 0; i < chapters.size() && i < probe.chapters.size(); ++i) {
        if (chapters[i]) chapters[i]->tracking = chapter_tracking(probe.chapters[i], tracking);
    }
    return chapters;
}

}  // namespace

TypesetBook typeset_book(const BookSource& source, EngineContext engine, CompileTiming timing) {
    TypesetBook out;
    TrackingMap tracking;
    const WidowSettings widows = widow_settings(source.settings.paragraph);
    // Where counting starts depends only on the text, so a chapter's markup stays the same from
    // pass to pass (and from one typesetting to the next) unless its tracking changes. Finding it
    // takes one more call of the generator, whose markup also names each chapter to the fitting
    // memory.
    auto probe_start = Clock::now();
    std::set<std::size_t> whole;
    const GeneratedMarkup probe = build_typst_markup(source, tracking);
    // Two lines more than the limit: one to show a page past it, one for the guess's slack.
    const std::uint64_t counted_lines = widows.widow_max_lines + 2;
    LineCountStarts counted = tail_line_count_starts(probe, whole, counted_lines);
    timing.markup_build_ms += ms_since(probe_start);
    // One pass of the whole book, or (given `chapters`, book indexes ascending) of only those
    // chapters. The lines of each chapter's last page are counted, so that the pass is measured
    // without drawing a page.
    auto pass_of = [&](const TrackingMap& t, const std::vector<std::size_t>* chapters) {
        auto compile = [&] {
            auto markup_start = Clock::now();
            GeneratedMarkup markup = build_typst_markup(source, t, counted);
            if (chapters) markup = chapters_only(markup, *chapters);
            return compile_pass(std::move(markup), ms_since(markup_start), engine, timing, out.passes);
        };
        TypesetPass pass = compile();
        const std::set<std::size_t> short_chapters =
            chapters_counted_short(*pass.document, pass.markup, counted, widows.widow_max_lines);
        if (short_chapters.empty()) return pass;
        // Rare: a last page whose few lines held more text than the guess allows. Those chapters
        // are counted whole from now on.
        for (std::size_t k : short_chapters) whole.insert(chapters ? (*chapters)[k] : k);
        counted = tail_line_count_starts(probe, whole, counted_lines);
        return compile();
    };
    auto counted_pass = [&](const TrackingMap& t) { return pass_of(t, nullptr); };
    auto chapters_pass = [&](const TrackingMap& t, const std::vector<std::size_t>& chapters) {
        return pass_of(t, &chapters);
    };

    // Chapters fitted before under the same settings start where fitting left them.
    const bool remembering = widows.fix_widows && engine.fitting;
    std::string context;
    std::vector<std::string> keys;
    std::map<std::size_t, SettledChapter> seeds;
    if (remembering) {
        context = fitting_context(probe, widows.widow_max_lines);
        keys = chapter_fitting_keys(probe);
        auto memory = engine.fitting->lock();
        seeds = seed_kept_chapters(settled_book(*memory, context), probe, keys, tracking);
    }
    TypesetPass pass = counted_pass(tracking);
    std::optional<DepthReport> report;  // of the final pass, when fitting measured it

    if (widows.fix_widows) {
        const ApartFitting apart = fit_chapters_apart(pass, measure_pass(pass, widows.widow_max_lines), tracking,
                                                      widows.widow_max_lines, counted_pass, chapters_pass);
        std::uint64_t passes = apart.passes;
        out.fitting_passes = passes;
        std::vector<std::optional<SettledChapter>> settled;
        bool seeds_held = true;
        if (remembering) {
            settled = with_tracking(apart.chapters, probe, tracking);
            seeds_held = std::all_of(seeds.begin(), seeds.end(), [&](const auto& seed) {
                return seed.first < settled.size() && settled[seed.first] == seed.second;
            });
        }
        if (!apart.held || !seeds_held) {
            // A chapter measured otherwise in the whole book than alone, or than when it was
            // kept: the book is fitted from the start, each pass the whole book, and nothing kept
            // under these settings is trusted again.
            tracking.clear();
            pass = counted_pass(tracking);
            passes = fit_widows(pass, tracking, widows.widow_max_lines, counted_pass);
            out.fitting_passes += 1 + passes;
            if (remembering) {
                settled =
                    with_tracking(measure_chapters(measure_pass(pass, widows.widow_max_lines), pass), probe, tracking);
            }
        } else {
            report = apart.report;
        }
        // A fitting cut short by the pass limit settled nothing.
        if (remembering && passes < kMaxFittingPasses) {
            auto memory = engine.fitting->lock();
            SettledBook& book = settled_book(*memory, context);
            if (!apart.held || !seeds_held) book = SettledBook{.context = context, .chapters = {}, .bytes = 0};
            for (std::size_t i = 0; i < keys.size() && i < settled.size(); ++i) {
                if (settled[i]) remember_chapter(book, keys[i], *settled[i]);
            }
        }
    }

    // The final pass is the last thing the engine compiled: its PDF is taken now, once, for the
    // preview's pages and the export alike.
    auto pdf_start = Clock::now();
    pass.document = finish_document(engine.engine, *pass.document);
    out.pdf_ms = ms_since(pdf_start);

    auto resolve_start = Clock::now();
    out.result.section_pages = resolve_section_pages(*pass.document, pass.markup.labels);
    out.section_resolve_ms = ms_since(resolve_start);

    auto depth_start = Clock::now();
    out.result.depth =
        report ? *report
               : analyze_depth(*pass.document, out.result.section_pages, widows.fix_widows, widows.widow_max_lines);
    out.depth_ms = ms_since(depth_start);
    out.tightened_paragraphs = tracking.size();

    out.result.page_count = pass.document->page_count;
    timing.page_count = pass.document->page_count;
    timing.markup_len = pass.markup.markup.size();
    out.result.timing = timing;
    out.document = std::move(pass.document);
    return out;
}

}  // namespace tlw::format
