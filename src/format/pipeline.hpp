#pragma once
// The typesetting pipeline's road through the format module: the book read from the project for one
// profile, once per compile (matter pages minus the profile's exclusions, chapters with their
// blocks, book texts, the profile's parsed settings and the images the book refers to), its passes through the
// generator and the engine, the measurements of the final document (on which pages the sections begin), and the records
// the pipeline answers.
//
// Reading never fails past the storage errors of the three listings: a chapter document that
// cannot be decoded has no blocks, a book title or setting that cannot be read is empty, and an
// image that cannot be read is left out of the table (and so of the pages). The
// generated markup, images and tracking live for one typesetting only; the one lasting effect here
// is the debug file the compile writes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "base/locked.hpp"
#include "db/connection.hpp"
#include "db/format_profiles.hpp"
#include "format/depth.hpp"
#include "format/fitting_memory.hpp"
#include "format/fonts.hpp"
#include "format/generator.hpp"
#include "format/state.hpp"

namespace tlw::format {

class Engine;

/// Phase times of one compile in milliseconds (unrounded) and its sizes.
struct CompileTiming {
    double db_load_ms = 0;
    double ydoc_extract_ms = 0;
    double markup_build_ms = 0;
    double typst_compile_ms = 0;
    double total_ms = 0;
    std::uint64_t page_count = 0;
    std::uint64_t chapter_count = 0;
    std::uint64_t markup_len = 0;
};

/// The answer of a compile.
struct CompileResult {
    std::uint64_t page_count = 0;
    CompileTiming timing;
    SectionPages section_pages;
    DepthReport depth;
};

json to_json(const PageDepth& depth);
json to_json(const DepthReport& report);
json to_json(const CompileTiming& timing);
json to_json(const CompileResult& result);

/// The profile's widow settings from its paragraph category: `fix_widows` a JSON boolean (true
/// otherwise), `widow_max_lines` a non-negative JSON integer (3 otherwise).
struct WidowSettings {
    bool fix_widows = true;
    std::uint64_t widow_max_lines = 3;
};
WidowSettings widow_settings(const db::FormatProfile& profile);
/// The same from the paragraph category as read.
WidowSettings widow_settings(const ParagraphSettings& paragraph);

/// For each label in order, the page of the one element carrying it in `doc`; a label that is
/// missing or carried by several elements is left out, and one listed twice is entered once.
SectionPages resolve_section_pages(const CompiledDocument& doc, const std::vector<std::string>& labels);

/// Entry i is the page of the element labelled "tlw-par-{i}" under the same rule, for i below `count`.
std::vector<std::optional<std::uint64_t>> paragraph_pages(const CompiledDocument& doc, std::uint64_t count);

/// The stored images of `ids` (their previews when `preview` and they have one), each under its
/// path; an id without a row, or whose row cannot be read, is left out.
ImageTable read_image_table(db::Connection& conn, const std::set<std::int64_t>& ids, bool preview);

/// Reads the active book for `profile`: its trim size and parsed settings, its matter pages without
/// the profile's exclusions, split into front and back (other positions left out), its live
/// chapters with their blocks, its title and the author and series settings, and the images they
/// refer to (previews for a `preview` compile). Adds the reading time to `db_load_ms` and the
/// extraction time to `ydoc_extract_ms`; a storage error of a listing is thrown as it is.
BookSource read_book_source(db::Connection& conn, const db::FormatProfile& profile, bool preview,
                            CompileTiming& timing);

/// What the typesetting engine needs beside the markup.
struct EngineContext {
    Engine& engine;
    OnceSlot<FontCache>& fonts;
    std::filesystem::path temp_dir;  // where the compile's debug file goes
    /// Where widow fitting keeps what it settled, for the next typesetting; none keeps nothing.
    Locked<FittingMemory>* fitting = nullptr;
};

/// The times of one pass through the generator and the engine, in milliseconds: the markup, the
/// whole compile as the back end waited for it, and the engine's own part of it.
struct PassTiming {
    double markup_ms = 0;
    double compile_ms = 0;
    double engine_ms = 0;
    std::uint64_t engine_rss = 0;  // the engine's resident memory after it, in bytes
};

/// A typeset book: the final document, its answer (all but `total_ms`), and the figures of the
/// log lines.
struct TypesetBook {
    std::shared_ptr<CompiledDocument> document;
    CompileResult result;
    double section_resolve_ms = 0;
    double depth_ms = 0;
    std::uint64_t fitting_passes = 0;
    std::uint64_t tightened_paragraphs = 0;
    std::vector<PassTiming> passes;  // every pass in order, the first (unfitted) one included
    double pdf_ms = 0;               // taking the final document's PDF from the engine
};

/// One pass through the generator and the engine.
struct TypesetPass {
    GeneratedMarkup markup;
    std::shared_ptr<CompiledDocument> document;
};

/// Runs one fitting pass with the tracking map given, the lines of every chapter's last page
/// counted; throws what the compile throws.
using RunPassFn = std::function<TypesetPass(const TrackingMap& tracking)>;

/// Widow fitting: while the chapter-ending report of `current` (measured from its counted body
/// lines) lists widows, tightens in `tracking` the paragraphs of every chapter ending in one
/// (−0.002 em, doubling to −0.02 em) and runs another pass, which replaces `current`; stops when no
/// widow is left, nothing could be tightened or six passes ran. No pass draws a page. Answers the
/// number of passes run. A pass that throws ends the loop with its error.
std::uint64_t fit_widows(TypesetPass& current, TrackingMap& tracking, std::uint64_t widow_max_lines,
                         const RunPassFn& run_pass);

/// Generates and compiles the book, widow fitting as its settings ask: chapters the fitting memory
/// knows start where fitting left them, each fitting pass compiles only the chapters it tightens,
/// and the whole book is compiled once more at the end (should a chapter then measure otherwise
/// than it did, the book is fitted afresh with every pass the whole book). Measures the final
/// document from its counted lines and takes its PDF. A failed compile
/// throws Error("Typst compilation failed: …"), a failed PDF Error("PDF export failed: …").
TypesetBook typeset_book(const BookSource& source, EngineContext engine, CompileTiming timing);

}  // namespace tlw::format
