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

// The answer's objects are filled key by key (an initializer list would copy every nested value
// once more), into room made for all their keys: a long manuscript has tens of thousands of runs.
json object_of(std::size_t keys) {
    json out = json::object();
    out.get_ref<json::object_t&>().reserve(keys);
    return out;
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

void ImportBudget::keep(const ImportBlock& block) {
    kept_ += block.text.size();
    if (kept_ > max_import_text)
        throw Error("The file is too large to import: it holds more than " + std::to_string(max_import_text >> 20) +
                    " MB of text.");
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

std::vector<ImportRun> normalize_runs(const std::vector<ImportRun>& runs) {
    std::vector<ImportRun> out;
    out.reserve(runs.size());
    bool last_was_space = true;
    for (const auto& run : runs) {
        ImportRun copy = run;
        copy.text.clear();
        copy.text.reserve(run.text.size());
        for (std::size_t at = 0; at < run.text.size();) {
            text_utils::Utf8Char ch = text_utils::decode_utf8(run.text, at);
            if (text_utils::is_white_space(ch.code_point)) {
                if (!last_was_space) copy.text += ' ';
                last_was_space = true;
            } else {
                copy.text.append(run.text, at, ch.length);
                last_was_space = false;
            }
            at += ch.length;
        }
        if (!copy.text.empty()) out.push_back(std::move(copy));
    }
    if (!out.empty()) {
        std::string& last = out.back().text;
        while (!last.empty() && last.back() == ' ') last.pop_back();
        if (last.empty()) out.pop_back();
    }
    return out;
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
