/*
 * Runs generated markup through the engine and shapes the outcome. compile_document dumps the
 * markup, calls the engine, logs the timings, then either throws one Error or builds a
 * CompiledDocument that carries the engine's compile id. finish_document and render_document send
 * that id back to the same engine to obtain the PDF or the pages, and return an extended copy,
 * leaving the document they were given unchanged.
 */
#include "format/compile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/errors.hpp"
#include "format/engine.hpp"
#include "format/pdf_pages.hpp"
#include "log/log.hpp"

namespace tlw::format {
namespace {

constexpr const char* kTarget = "tlw::format";
constexpr std::size_t kContextBytes = 100;

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

std::string quote_text(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

// Moves `pos` down to the start of a UTF-8 character.
std::size_t char_boundary(std::string_view s, std::size_t pos) {
    // Keeps the index below in range. In a text that starts with a two-byte character, position 1
    // moves down to 0.
    if (pos >= s.size()) return s.size();
    while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

// Writes the markup as a new file of ours: whatever stood at the path is unlinked first (a link is
// removed, never followed), and a path someone else holds is left as it is.
void write_debug_file(const std::filesystem::path& path, std::string_view markup) {
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Failure is silent, here and in the loop below: the file is a debugging aid and must not stop
    // a compile.
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < markup.size()) {
        // write may accept fewer bytes than asked, so the rest is offered again until all is
        // written or a call fails.
        ssize_t n = ::write(fd, markup.data() + done, markup.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

std::filesystem::path debug_file_path(const std::filesystem::path& temp_dir) {
    return temp_dir / "tlw_typst_debug.typ";
}

std::string compile_failure_text(std::string_view reason) { return "Typst compilation failed: " + quote_text(reason); }

std::string diagnostic_text(std::string_view message, std::optional<std::size_t> offset, std::string_view markup) {
    std::string out = quote_text(message);
    if (!offset) return out;
    // An offset past the end is clamped to the end of the markup.
    std::size_t start = char_boundary(markup, *offset);
    std::size_t line = 1;
    std::size_t last_nl = std::string_view::npos;
    for (std::size_t i = 0; i < start; ++i) {
        if (markup[i] == '\n') {
            ++line;
            last_nl = i;
        }
    }
    std::size_t column = last_nl == std::string_view::npos ? start + 1 : start - last_nl;
    // The comparison prevents unsigned wrap-around near the start: offset 30 gives 0. Both ends
    // are moved to character starts so that the excerpt does not cut a character in half.
    std::size_t from = char_boundary(markup, start > kContextBytes ? start - kContextBytes : 0);
    std::size_t to = char_boundary(markup, std::min(markup.size(), start + kContextBytes));
    std::string context;
    for (char c : markup.substr(from, to - from)) {
        if (c == '\n') {
            context += "\\n";
        } else {
            context += c;
        }
    }
    out += " at line " + std::to_string(line) + ":" + std::to_string(column) + " | context: ..." + context + "...";
    return out;
}

std::shared_ptr<CompiledDocument> compile_document(Engine& engine, const CompileInput& input,
                                                   const std::filesystem::path& temp_dir) {
    auto debug_path = debug_file_path(temp_dir);
    auto t0 = std::chrono::steady_clock::now();
    // Written before the engine runs, so the markup is on disk even if the compile never returns.
    write_debug_file(debug_path, input.markup);
    double dump_ms = ms_since(t0);

    auto t1 = std::chrono::steady_clock::now();
    EngineCompile request;
    request.markup = input.markup;
    request.files = input.images;
    request.labels = input.labels;
    request.paragraphs = input.paragraphs;
    request.parts = input.parts;
    request.definitions_end = input.definitions_end;
    request.svg = input.render;
    request.pass = input.pass;
    double world_ms = ms_since(t1);

    auto t2 = std::chrono::steady_clock::now();
    EngineCompileResult result;
    // An engine exception is kept as text instead of leaving at once, so that the timing line
    // below is logged for failed compiles too.
    std::string failure;
    try {
        result = engine.compile(request);
    } catch (const Error& e) {
        failure = compile_failure_text(e.what());
    }
    double compile_ms = ms_since(t2);

    std::uint64_t image_bytes = 0;
    for (const auto& [path, bytes] : input.images) image_bytes += bytes.size();
    // Image size is shown in MB with one decimal; markup size is divided as an integer, so 2047
    // bytes appear as 1KB.
    log::info(kTarget, "[format] compile_document: dump=" + std::to_string(std::llround(dump_ms)) +
                           "ms world=" + std::to_string(std::llround(world_ms)) + "ms typst::compile=" +
                           std::to_string(std::llround(compile_ms)) + "ms | " + std::to_string(input.images.size()) +
                           " images (" + fixed1(static_cast<double>(image_bytes) / (1024.0 * 1024.0)) +
                           "MB) markup=" + std::to_string(input.markup.size() / 1024) + "KB");

    // The engine ran but rejected the markup. Each diagnostic is quoted and located on its own,
    // then they are joined with "; ". When the engine threw, `result` holds nothing to read, so
    // the first test skips this.
    if (failure.empty() && !result.ok) {
        std::string joined;
        for (const auto& d : result.diagnostics) {
            if (!joined.empty()) joined += "; ";
            joined += diagnostic_text(d.message, d.offset, input.markup);
        }
        failure = "Typst compilation failed: " + joined;
    }
    if (!failure.empty()) {
        // Written again so that the path logged next holds this markup, even if the file was
        // replaced during the compile.
        write_debug_file(debug_path, input.markup);
        log::info(kTarget, "[format] Typst markup dumped to " + quote_text(debug_path.string()));
        throw Error(failure);
    }
    auto doc = std::make_shared<CompiledDocument>();
    doc->page_count = result.page_count;
    doc->labels = input.labels;
    doc->label_pages = std::move(result.label_pages);
    doc->paragraph_pages = std::move(result.paragraph_pages);
    // line_pages and line_ys are parallel: entry i of both describes one line, so line_ys must be
    // at least as long.
    for (std::size_t i = 0; i < result.line_pages.size(); ++i) {
        doc->counted_lines.push_back({result.line_pages[i], result.line_ys[i]});
    }
    doc->rendered = input.render;
    doc->pages = std::move(result.pages);
    // The key under which finish_document and render_document later ask the engine for this
    // compile.
    doc->engine_compile = result.compile_id;
    doc->engine_ms = result.engine_ms;
    doc->svg_ms = result.svg_ms;
    return doc;
}

std::shared_ptr<CompiledDocument> finish_document(Engine& engine, const CompiledDocument& doc) {
    std::vector<std::uint8_t> pdf;
    try {
        pdf = engine.pdf(doc.engine_compile);
    } catch (const Error& e) {
        throw Error(std::string("PDF export failed: ") + e.what());
    }
    // The copy is made after the engine call has succeeded, so a failed export leaves nothing
    // half-built.
    auto out = std::make_shared<CompiledDocument>(doc);
    out->pdf = std::make_shared<const std::vector<std::uint8_t>>(std::move(pdf));
    // The page drawer is given the same shared buffer as `pdf`, not a second copy of the bytes.
    out->pdf_pages = std::make_shared<PdfPages>(out->pdf);
    return out;
}

std::shared_ptr<CompiledDocument> render_document(Engine& engine, const CompiledDocument& doc) {
    EngineRender rendered;
    try {
        rendered = engine.render(doc.engine_compile);
    } catch (const Error& e) {
        throw Error(compile_failure_text(e.what()));
    }
    auto out = std::make_shared<CompiledDocument>(doc);
    // Set together with `pages`: analyze_depth reads the page SVGs when this flag is true and the
    // counted lines when it is not.
    out->rendered = true;
    out->pages = std::move(rendered.pages);
    // Only the drawing time is replaced; engine_ms still describes the original compile.
    out->svg_ms = rendered.svg_ms;
    return out;
}

}  // namespace tlw::format
