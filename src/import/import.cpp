#include "import/import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// The whole file, or Error "open failed: {why}" with the system's text.
zip::Bytes read_whole_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(std::string("open failed: ") + std::strerror(errno));
    FdCloser closer{fd};
    zip::Bytes bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(std::string("open failed: ") + std::strerror(errno));
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

}  // namespace

json to_json(const ImportRun& run) {
    return json{{"text", run.text},           {"bold", run.bold},     {"italic", run.italic},
                {"underline", run.underline}, {"strike", run.strike}, {"superscript", run.superscript},
                {"subscript", run.subscript}};
}

json to_json(const ImportBlock& block) {
    json runs = json::array();
    for (const auto& run : block.runs) runs.push_back(to_json(run));
    return json{{"text", block.text},
                {"runs", std::move(runs)},
                {"style", block.style},
                {"pageBreakBefore", block.page_break_before},
                {"isHeading", block.is_heading}};
}

json to_json(const DetectedBreak& brk) {
    return json{{"blockIndex", brk.block_index}, {"source", brk.source}, {"title", brk.title}};
}

json to_json(const ImportResult& result) {
    json blocks = json::array();
    for (const auto& block : result.blocks) blocks.push_back(to_json(block));
    json breaks = json::array();
    for (const auto& brk : result.breaks) breaks.push_back(to_json(brk));
    return json{{"blocks", std::move(blocks)},
                {"breaks", std::move(breaks)},
                {"method", result.method},
                {"format", result.format}};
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
    zip::Bytes bytes = read_whole_file(path);
    ImportResult result;
    {
        std::optional<zip::Reader> archive;
        try {
            archive.emplace(zip::Reader::open_memory(bytes));
        } catch (const zip::Error& e) {
            throw Error("not a valid " + *format + " (zip): " + e.what());
        }
        result.blocks = read_blocks(*archive, *format);
    }
    Proposal proposal = propose_breaks(result.blocks, method);
    result.breaks = std::move(proposal.breaks);
    result.method = std::move(proposal.method);
    result.format = *format;
    return result;
}

std::string read_zip_text(zip::Reader& archive, std::string_view name) {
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
    zip::Bytes bytes;
    try {
        bytes = archive.read(*index);
    } catch (const zip::Error& e) {
        throw Error("read " + std::string(name) + ": " + e.what());
    }
    std::string text(bytes.begin(), bytes.end());
    if (!text_utils::is_valid_utf8(text)) throw Error("read " + std::string(name) + ": not valid UTF-8");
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
    bool last_was_space = true;
    for (const auto& run : runs) {
        ImportRun copy = run;
        copy.text.clear();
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
