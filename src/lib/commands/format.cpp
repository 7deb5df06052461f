// Typesetting commands: the book compiled for one profile and kept for the page preview, and the
// print PDF taken from a fresh compile with full-size images. The project is held while the book is
// read and let go before the engine works; the kept document's lock is taken only to swap the
// document (and, for the PDF, again after the compile), never together with the font cache's.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/errors.hpp"
#include "db/format_profiles.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "format/pipeline.hpp"
#include "format/typst_values.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "log/log.hpp"

namespace tlw {
namespace {

constexpr const char* kTarget = "tlw::format";
constexpr const char* kProjectClosedBeforeTypeset = "The project was closed before its book was typeset";
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Whole milliseconds for the log: clamped to 0 … 2^32 − 1, fraction dropped.
std::string whole_ms(double ms) {
    if (!(ms > 0)) return "0";
    if (ms >= 4294967295.0) return "4294967295";
    return std::to_string(static_cast<std::uint64_t>(ms));
}

// Each fitting pass (the first, unfitted compile left out) as markup and engine compile:
// "markup+compile ms", in order.
std::string pass_times(const std::vector<format::PassTiming>& passes) {
    std::string out;
    for (std::size_t i = 1; i < passes.size(); ++i) {
        const auto& p = passes[i];
        if (!out.empty()) out += ", ";
        out += whole_ms(p.markup_ms) + "+" + whole_ms(p.engine_ms) + "ms";
    }
    return "passes (markup+compile): " + out;
}

format::Engine& engine_of(const States& s) {
    if (!s.format->engine) {
        throw Error(format::compile_failure_text("the typesetting engine is not set up"));
    }
    return *s.format->engine;
}

std::filesystem::path temp_dir_of(const States& s) {
    return s.handle ? s.handle->temp_dir : std::filesystem::temp_directory_path();
}

// What a typesetting reads under the project's lock: the book for one profile (none for an e-book
// profile), and which opening of a project it came from (AppState::instance).
struct BookRead {
    Clock::time_point started;
    std::uint64_t project = 0;
    std::string profile_name;
    bool preview = false;
    std::optional<format::BookSource> source;
    format::CompileTiming timing;
};

// What a failed typesetting was making, for its error: " (while typesetting the preview of the
// book "…" with the profile "…")", so that the author knows where to look.
std::string typesetting_what(const BookRead& read) {
    return std::string(" (while typesetting the ") + (read.preview ? "preview" : "PDF export") + " of the book " +
           format::typst_string(read.source->texts.title) + " with the profile " +
           format::typst_string(read.profile_name) + ")";
}

// Reads the active book for a profile under the project's lock, released on return.
std::shared_ptr<const BookRead> read_book(const States& s, std::int64_t profile_id, bool preview) {
    auto read = std::make_shared<BookRead>();
    read->started = Clock::now();
    read->preview = preview;
    auto project = lock_project(s);
    read->project = s.app->instance;
    auto profile = db::get_format_profile(*project, profile_id);
    if (!profile) throw Error("Profile not found");
    read->profile_name = profile->name;
    if (profile->target_type != "ebook") {
        read->source = format::read_book_source(*project, *profile, preview, read->timing);
    }
    return read;
}

// Throws the refusal when the opening the book was read from is no longer the open one: closed,
// or another project opened, even a new file at the same path.
void check_still_open(const States& s, const BookRead& read) {
    if (s.app->instance != read.project) {
        throw Error(kProjectClosedBeforeTypeset);
    }
}

// Keeps `document` for the preview unless the opening the book was read from is no longer the open
// one: a compile that ends after its project was closed or switched keeps nothing and fails. The
// check is made under the document's lock, and a transition ends the opening before it drops the
// kept document, so no document outlives its opening in the slot.
void keep_document(const States& s, const BookRead& read, std::shared_ptr<format::CompiledDocument> document) {
    auto kept = s.format->document.lock();
    check_still_open(s, read);
    *kept = KeptDocument{std::move(document), read.project};
}

// The engine's part of a typesetting, on the engine's thread with no project lock held: typesets
// the book read and keeps the document for the preview (an e-book profile empties it instead). A
// failure leaves the kept document as it was. Steps run one at a time in the order their books
// were read, so the last read is the last kept.
format::CompileResult typeset_read(const States& s, const BookRead& read) {
    check_still_open(s, read);
    if (!read.source) {
        keep_document(s, read, nullptr);
        return format::CompileResult{};
    }
    format::TypesetBook book;
    try {
        book = format::typeset_book(
            *read.source, format::EngineContext{engine_of(s), s.format->fonts, temp_dir_of(s), &s.format->fitting},
            read.timing);
    } catch (const Error& e) {
        throw Error(std::string(e.what()) + typesetting_what(read));
    }

    auto store_start = Clock::now();
    keep_document(s, read, book.document);
    double store_ms = ms_since(store_start);

    format::CompileResult& result = book.result;
    format::CompileTiming& t = result.timing;
    t.total_ms = ms_since(read.started);
    log::info(kTarget,
              "[format] compile (" + std::string(read.preview ? "preview" : "full") + "): " + whole_ms(t.total_ms) +
                  "ms total | db:" + whole_ms(t.db_load_ms) + "ms ydoc:" + whole_ms(t.ydoc_extract_ms) +
                  "ms markup:" + whole_ms(t.markup_build_ms) + "ms compile:" + whole_ms(t.typst_compile_ms) +
                  "ms section_resolve:" + whole_ms(book.section_resolve_ms) + "ms cache_store:" + whole_ms(store_ms) +
                  "ms | " + std::to_string(result.page_count) + " pages, " + std::to_string(t.chapter_count) +
                  " chapters, " + std::to_string(result.section_pages.size()) + " sections resolved, " +
                  std::to_string(t.markup_len / 1024) + "KB markup");
    if (book.fitting_passes > 0) {
        log::info(kTarget, "[format] widow fitting: " + std::to_string(book.fitting_passes) + " passes, " +
                               std::to_string(book.tightened_paragraphs) + " paragraphs tightened, " +
                               std::to_string(result.depth.widows) + " widows left | " + pass_times(book.passes));
    }
    log::info(kTarget, "[format] PDF taken in " + whole_ms(book.pdf_ms) + "ms (" +
                           std::to_string(book.document && book.document->pdf ? book.document->pdf->size() / 1024 : 0) +
                           "KB)");
    log::info(kTarget, "[format] chapter ends: " + std::to_string(result.depth.widows) + " finishing on " +
                           std::to_string(result.depth.widow_max_lines) + " lines or fewer, scanned in " +
                           whole_ms(book.depth_ms) + "ms");
    return result;
}

// The book is read here, under the project's lock; the engine works in the command's engine step,
// with the lock released, so other commands run meanwhile and an edit made during the compile goes
// to the next one.
Reply compile_preview(const States& s, const args::CompilePreview& a) {
    auto read = read_book(s, a.profile_id, true);
    return Reply::on_engine([s, read] { return Reply(format::to_json(typeset_read(s, *read))); });
}

// The compile made the PDF already (the preview draws its pages from it): nothing is drawn here.
Reply export_format_pdf(const States& s, const args::ExportFormatPdf& a) {
    auto read = read_book(s, a.profile_id, false);
    return Reply::on_engine([s, read] {
        typeset_read(s, *read);
        auto kept = s.format->document.lock();
        if (kept->project != read->project) throw Error(kProjectClosedBeforeTypeset);
        check_still_open(s, *read);
        if (!kept->document) throw Error("No compiled document.");
        if (!kept->document->pdf) throw Error("PDF export failed: the document has no PDF");
        return Reply(bytes_value(std::vector<std::uint8_t>(*kept->document->pdf)));
    });
}

}  // namespace

void register_format_commands(CommandRegistry& r) {
    r.add("compile_preview", compile_preview);
    r.add("export_format_pdf", export_format_pdf);
}

}  // namespace tlw
