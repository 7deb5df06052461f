#include "import/import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/paths.hpp"
#include "import/detect.hpp"
#include "import/docx.hpp"
#include "import/epub.hpp"
#include "import/odt.hpp"
#include "text_utils/numbers.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::import {

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// Opens the file as an archive of `format`. Error "open failed: {why}" with the system's text when
// the file cannot be opened for reading (a folder included), "open failed: not a regular file" for
// a named pipe, a device or a socket; "not a valid {format} (zip): {why}"
// with the ZIP layer's text when it is no archive. The archive reads its entries from the file as
// they are needed, so the file itself is never held in memory.
zip::Reader open_archive(const std::string& path, const std::string& format) {
    // A named pipe or a device would block the open or the reads for ever: refused before opening.
    if (auto reason = non_regular_file(path)) throw Error("open failed: " + *reason);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Error(std::string("open failed: ") + std::strerror(errno));
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Error(std::string("open failed: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw Error(std::string("open failed: ") + std::strerror(EISDIR));
    try {
        // An empty file is no archive (the ZIP layer takes empty memory for none).
        if (st.st_size == 0) return zip::Reader::open_memory({});
        return zip::Reader::open_file(path);
    } catch (const zip::Error& e) {
        throw Error("not a valid " + format + " (zip): " + e.what());
    }
}

// The records' objects are filled key by key (an initializer list would copy every nested value
// once more), into room made for all their keys.
json object_of(std::size_t keys) {
    json out = json::object();
    out.get_ref<json::object_t&>().reserve(keys);
    return out;
}

void append_flag(std::string& out, std::string_view key, bool on) {
    out += key;
    out += on ? "true" : "false";
}

void append_run(std::string& out, const ImportRun& run) {
    out += "{\"text\":";
    append_json_string(out, run.text);
    append_flag(out, ",\"bold\":", run.bold);
    append_flag(out, ",\"italic\":", run.italic);
    append_flag(out, ",\"underline\":", run.underline);
    append_flag(out, ",\"strike\":", run.strike);
    append_flag(out, ",\"superscript\":", run.superscript);
    append_flag(out, ",\"subscript\":", run.subscript);
    out += '}';
}

// The longest a run's object can be besides its text: every flag true is shorter than false.
constexpr std::size_t run_frame =
    std::string_view(R"({"text":"","bold":false,"italic":false,"underline":false,"strike":false,)"
                     R"("superscript":false,"subscript":false},)")
        .size();

// The answer's length when no text needs an escape, so that the answer is written into one buffer
// of about its own size (a growing buffer holds up to twice its text, and copies it on each growth).
std::size_t plain_answer_size(const ImportResult& result) {
    std::size_t size = 64 + result.method.size() + result.format.size();
    for (const ImportBlock& block : result.blocks) {
        size += 96 + block.text.size() + block.style.size();
        for (const ImportRun& run : block.runs) size += run_frame + run.text.size();
    }
    for (const DetectedBreak& brk : result.breaks) size += 64 + brk.source.size() + brk.title.size();
    return size;
}

}  // namespace

json to_json(const ImportRun& run) {
    json out = object_of(7);
    out["text"] = run.text;
    out["bold"] = run.bold;
    out["italic"] = run.italic;
    out["underline"] = run.underline;
    out["strike"] = run.strike;
    out["superscript"] = run.superscript;
    out["subscript"] = run.subscript;
    return out;
}

json to_json(const ImportBlock& block) {
    json out = object_of(5);
    out["text"] = block.text;
    json& runs = out["runs"] = json::array();
    runs.get_ref<json::array_t&>().reserve(block.runs.size());
    for (const auto& run : block.runs) runs.push_back(to_json(run));
    out["style"] = block.style;
    out["pageBreakBefore"] = block.page_break_before;
    out["isHeading"] = block.is_heading;
    return out;
}

json to_json(const DetectedBreak& brk) {
    json out = object_of(3);
    out["blockIndex"] = brk.block_index;
    out["source"] = brk.source;
    out["title"] = brk.title;
    return out;
}

json to_json(const ImportResult& result) {
    json out = object_of(4);
    json& blocks = out["blocks"] = json::array();
    blocks.get_ref<json::array_t&>().reserve(result.blocks.size());
    for (const auto& block : result.blocks) blocks.push_back(to_json(block));
    json& breaks = out["breaks"] = json::array();
    for (const auto& brk : result.breaks) breaks.push_back(to_json(brk));
    out["method"] = result.method;
    out["format"] = result.format;
    return out;
}

std::string answer_text(const ImportResult& result) {
    std::string out;
    // A little room beyond it: the shell wraps the answer in place.
    const std::size_t size = plain_answer_size(result);
    out.reserve(size + size / 64 + 16);
    out += "{\"blocks\":[";
    for (std::size_t b = 0; b < result.blocks.size(); ++b) {
        const ImportBlock& block = result.blocks[b];
        if (b) out += ',';
        out += "{\"text\":";
        append_json_string(out, block.text);
        out += ",\"runs\":[";
        for (std::size_t r = 0; r < block.runs.size(); ++r) {
            if (r) out += ',';
            append_run(out, block.runs[r]);
        }
        out += "],\"style\":";
        append_json_string(out, block.style);
        append_flag(out, ",\"pageBreakBefore\":", block.page_break_before);
        append_flag(out, ",\"isHeading\":", block.is_heading);
        out += '}';
    }
    out += "],\"breaks\":[";
    for (std::size_t k = 0; k < result.breaks.size(); ++k) {
        const DetectedBreak& brk = result.breaks[k];
        if (k) out += ',';
        out += "{\"blockIndex\":";
        out += std::to_string(brk.block_index);
        out += ",\"source\":";
        append_json_string(out, brk.source);
        out += ",\"title\":";
        append_json_string(out, brk.title);
        out += '}';
    }
    out += "],\"method\":";
    append_json_string(out, result.method);
    out += ",\"format\":";
    append_json_string(out, result.format);
    out += '}';
    return out;
}

void ImportBudget::keep(const ImportBlock& block) {
    kept_ += block.text.size();
    if (kept_ > max_import_text)
        throw Error("The file is too large to import: it holds more than " + std::to_string(max_import_text >> 20) +
                    " MB of text.");
}

void ImportBudget::run() {
    ++runs_;
    if (runs_ > max_import_runs)
        throw Error("The file is too large to import: it holds more than " +
                    text_utils::grouped_digits(max_import_runs) + " runs of formatting.");
}

void ImportBudget::read(std::size_t bytes) {
    read_ += bytes;
    if (read_ > max_import_read)
        throw Error("The file is too large to import: its documents expand to more than " +
                    std::to_string(max_import_read >> 20) + " MB.");
}

std::optional<std::string> format_of_path(std::string_view path) {
    std::string lower = text_utils::lower_full(path);
    for (const char* format : {"docx", "odt", "epub"})
        if (lower.ends_with(std::string(".") + format)) return std::string(format);
    return std::nullopt;
}

std::vector<ImportBlock> read_blocks(zip::Reader& archive, std::string_view format) {
    if (format == "docx") return read_docx(archive);
    if (format == "odt") return read_odt(archive);
    return read_epub(archive);
}

ImportResult parse_import_file(const std::string& path, const std::optional<std::string>& method) {
    std::optional<std::string> format = format_of_path(path);
    if (!format) throw Error(std::string(unsupported_format_text));
    ImportResult result;
    {
        zip::Reader archive = open_archive(path, *format);
        result.blocks = read_blocks(archive, *format);
    }
    Proposal proposal = propose_breaks(result.blocks, method);
    result.breaks = std::move(proposal.breaks);
    result.method = std::move(proposal.method);
    result.format = *format;
    return result;
}

EntryText read_zip_text(zip::Reader& archive, std::string_view name) {
    std::optional<std::size_t> index;
    try {
        index = archive.find(name);
    } catch (const zip::Error& e) {
        throw Error("missing " + std::string(name) + ": " + e.what());
    }
    if (!index) {
        // The ZIP layer's own text for an absent entry.
        try {
            archive.read(name);
        } catch (const zip::Error& e) {
            throw Error("missing " + std::string(name) + ": " + e.what());
        }
    }
    EntryText text;
    try {
        text.bytes = archive.read(*index);
    } catch (const zip::Error& e) {
        throw Error("read " + std::string(name) + ": " + e.what());
    }
    if (!text_utils::is_valid_utf8(text.view())) throw Error("read " + std::string(name) + ": not valid UTF-8");
    return text;
}

std::optional<std::string> attr_value(std::span<const xml::Attribute> attributes, std::string_view name) {
    for (const auto& attribute : attributes)
        if (attribute.name == name) return text_utils::to_valid_utf8(attribute.value);
    return std::nullopt;
}

std::string_view local_name(std::string_view qualified) {
    std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::vector<ImportRun> normalize_runs(std::vector<ImportRun> runs) {
    // In place: a paragraph may hold millions of runs, and its list is not needed twice.
    std::size_t kept = 0;
    bool last_was_space = true;
    for (ImportRun& run : runs) {
        std::string text;
        text.reserve(run.text.size());
        for (std::size_t at = 0; at < run.text.size();) {
            text_utils::Utf8Char ch = text_utils::decode_utf8(run.text, at);
            if (text_utils::is_white_space(ch.code_point)) {
                if (!last_was_space) text += ' ';
                last_was_space = true;
            } else {
                text.append(run.text, at, ch.length);
                last_was_space = false;
            }
            at += ch.length;
        }
        if (text.empty()) continue;
        run.text = std::move(text);
        if (&runs[kept] != &run) runs[kept] = std::move(run);
        ++kept;
    }
    runs.resize(kept);
    if (!runs.empty()) {
        std::string& last = runs.back().text;
        while (!last.empty() && last.back() == ' ') last.pop_back();
        if (last.empty()) runs.pop_back();
    }
    return runs;
}

std::string block_text_from_runs(const std::vector<ImportRun>& runs, std::string_view gathered) {
    std::string text;
    if (!runs.empty()) {
        std::size_t size = 0;
        for (const auto& run : runs) size += run.text.size();
        text.reserve(size);
        for (const auto& run : runs) text += run.text;
        return text;
    }
    bool pending_space = false;
    for (std::size_t at = 0; at < gathered.size();) {
        text_utils::Utf8Char ch = text_utils::decode_utf8(gathered, at);
        if (text_utils::is_white_space(ch.code_point)) {
            pending_space = !text.empty();
        } else {
            if (pending_space) text += ' ';
            pending_space = false;
            text.append(gathered, at, ch.length);
        }
        at += ch.length;
    }
    return text;
}

bool is_heading_style(std::string_view style) {
    std::string lower = text_utils::lower_full(style);
    return lower.starts_with("heading") || lower == "title" || lower == "subtitle";
}

}  // namespace tlw::import
