#pragma once
// Manuscript import: a DOCX, ODT or EPUB file read into a flat list of paragraph blocks with
// formatted runs, and a proposal of where chapters begin (detect.hpp).
//
// Records: `ImportRun` (text with six formatting flags), `ImportBlock` (one paragraph: its text,
// its runs, a style name, whether it starts a page and whether it is a heading), `DetectedBreak`
// (a proposed chapter start) and `ImportResult` (the answer of the import command). They cross the
// command boundary with camelCase keys, written as JSON text by `answer_text`.
//
// Invariants: a block's runs are normalised (`normalize_runs`: no leading or trailing white space,
// every white-space stretch one space, no empty run) and its text is the runs' texts joined; the
// breaks are in ascending block order.
//
// The readers are forward passes over the XML events of the archive's entries (docx.hpp, odt.hpp,
// epub.hpp); they keep every word of the file, each paragraph nested in another as a block of its
// own. Nothing here writes a file or keeps anything after it answers; an entry past the ZIP layer's
// caps fails like an unreadable one, and a file whose text, runs or inflated documents pass the
// bounds of `ImportBudget` fails as too large to import.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "base/json_io.hpp"
#include "xml/reader.hpp"
#include "zip/zip.hpp"

namespace tlw::import {

/// A stretch of a paragraph's text with one formatting.
struct ImportRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool superscript = false;
    bool subscript = false;
};

/// One paragraph-level block.
struct ImportBlock {
    std::string text;
    std::vector<ImportRun> runs;
    std::string style;
    bool page_break_before = false;
    bool is_heading = false;
};

/// One proposed chapter start.
struct DetectedBreak {
    std::size_t block_index = 0;
    std::string source;
    std::string title;
};

/// The answer of the import command.
struct ImportResult {
    std::vector<ImportBlock> blocks;
    std::vector<DetectedBreak> breaks;
    std::string method;
    std::string format;
};

json to_json(const ImportRun& run);
json to_json(const ImportBlock& block);
json to_json(const DetectedBreak& brk);
json to_json(const ImportResult& result);

/// The answer as compact JSON text, exactly the text of `to_json(result)`, written straight from the
/// records: a manuscript of millions of short runs takes several times its text again as a JSON tree.
std::string answer_text(const ImportResult& result);

/// The most text one import keeps, in UTF-8 bytes over all its blocks: many times the longest
/// manuscript, and a bound on the answer, which repeats every text in its runs and again as JSON.
inline constexpr std::size_t max_import_text = 64ull << 20;
/// The most bytes one import inflates from the archive: an e-book may list any number of
/// documents, each of them small enough alone.
inline constexpr std::size_t max_import_read = 512ull << 20;

/// The most runs one import gathers, over all its paragraphs and before normalisation: many times
/// those of the most heavily formatted manuscript, and a bound on the memory of the records and the
/// answer (each run is an object of seven keys there), which the text bound alone does not give
/// when every run holds a letter or two.
inline constexpr std::size_t max_import_runs = 2'500'000;

/// The running size of what one import keeps and reads, refused past any of the bounds.
class ImportBudget {
public:
    /// Counts the block's text; throws Error "The file is too large to import: it holds more than
    /// 64 MB of text." past `max_import_text`.
    void keep(const ImportBlock& block);
    /// Counts one run as a reader gathers it; throws Error "The file is too large to import: it
    /// holds more than 2,500,000 runs of formatting." past `max_import_runs`.
    void run();
    /// Counts bytes inflated from the archive; throws Error "The file is too large to import: its
    /// documents expand to more than 512 MB." past `max_import_read`.
    void read(std::size_t bytes);

private:
    std::size_t kept_ = 0;
    std::size_t read_ = 0;
    std::size_t runs_ = 0;
};

/// The error text of a path whose ending names no supported format.
inline constexpr std::string_view unsupported_format_text =
    "Unsupported file format. Only .docx, .odt and .epub are supported.";

/// "docx", "odt" or "epub" by the path's Unicode-lower-cased ending; nothing for any other path.
std::optional<std::string> format_of_path(std::string_view path);

/// Reads the file at `path` (only ever reads it) and proposes chapter breaks with `method`
/// (nothing for "auto"). Throws Error with the exact text of the failure.
ImportResult parse_import_file(const std::string& path, const std::optional<std::string>& method);

/// The blocks of an opened archive of the given format ("docx", "odt" or "epub"); throws Error.
std::vector<ImportBlock> read_blocks(zip::Reader& archive, std::string_view format);

/// The whole content of an archive entry, checked to be UTF-8 text. The text is viewed in the bytes
/// as read, never copied: an entry may be a large part of the memory an import takes.
struct EntryText {
    zip::Bytes bytes;
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

/// The whole entry `name` as UTF-8 text; throws Error "missing {name}: {why}" when the archive has
/// no such entry and "read {name}: {why}" when it cannot be read (past a cap, damaged, not UTF-8).
EntryText read_zip_text(zip::Reader& archive, std::string_view name);

/// The raw value of the first attribute named exactly `name` (prefix included), decoded leniently
/// as UTF-8; references in it stay as written.
std::optional<std::string> attr_value(std::span<const xml::Attribute> attributes, std::string_view name);

/// The local part of a qualified name: after the first colon, or the whole name.
std::string_view local_name(std::string_view qualified);

/// A paragraph's runs with white space collapsed across run boundaries: leading white space gone,
/// each stretch one space in the run where it starts, trailing spaces of the last run removed and
/// runs left empty dropped.
std::vector<ImportRun> normalize_runs(std::vector<ImportRun> runs);

/// The block text: the normalised runs joined, or when there are none the gathered paragraph text
/// with its white-space-separated pieces joined by single spaces.
std::string block_text_from_runs(const std::vector<ImportRun>& runs, std::string_view gathered);

/// True for style names beginning with "heading" and for "title" and "subtitle", in any case.
bool is_heading_style(std::string_view style);

}  // namespace tlw::import
