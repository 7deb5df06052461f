// serve_preview_page: one "tlw" request to one answer. The kept document holds the book's PDF; a
// request takes the document lock and draws its one page from it.
#include "lib/schemes/preview.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "format/pdf_pages.hpp"
#include "log/log.hpp"
#include "text_utils/numbers.hpp"

namespace tlw {
namespace {

constexpr const char* kTarget = "tlw::format";
constexpr std::string_view kPrefix = "/preview/page/";
constexpr std::string_view kSvg = ".svg";

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

SchemeResponse not_found() { return SchemeResponse::text(404, "Not found"); }

SchemeResponse server_error(const std::string& body) {
    SchemeResponse r = SchemeResponse::text(500, body);
    r.headers = {{"Access-Control-Allow-Origin", "*"}};
    return r;
}

// The path of a request: the shell's, or read from the URI (after the authority, before any query
// or fragment); "/" when empty.
std::string request_path(const SchemeRequest& request) {
    std::string_view uri = request.uri;
    std::string_view path = request.path;
    if (path.empty() && !uri.empty()) {
        std::size_t start = 0;
        if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
            start = uri.find_first_of("/?#", scheme_end + 3);
            if (start == std::string_view::npos) start = uri.size();
        }
        path = uri.substr(start);
    }
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() || path.front() != '/' ? "/" : std::string(path);
}

// One failure line, to standard error and to the log.
void print_error(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    log::error(kTarget, line);
}

}  // namespace

std::optional<std::uint64_t> preview_page_index(std::string_view path) {
    if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    std::string_view rest = path.substr(kPrefix.size());
    while (rest.size() >= kSvg.size() && rest.substr(rest.size() - kSvg.size()) == kSvg) {
        rest.remove_suffix(kSvg.size());
    }
    return text_utils::parse_uint64(rest);
}

std::string render_page_svg(const States& s, std::uint64_t index) {
    auto waited = Clock::now();
    auto kept = s.format->document.lock();
    double lock_ms = ms_since(waited);
    // Read under the document's lock: a project closed meanwhile has ended its opening before its
    // document is dropped. A document typeset for another opening is no document of the open one.
    std::uint64_t open = s.app ? s.app->instance.load() : 0;
    if (open == 0 || kept->project != open || !kept->document) throw Error("No compiled document");
    const format::CompiledDocument& doc = *kept->document;
    if (index >= doc.page_count) throw Error("Page index out of range");
    if (!doc.pdf_pages) throw Error("No compiled document");
    auto drawn = Clock::now();
    std::string svg = doc.pdf_pages->page_svg(index);
    double svg_ms = ms_since(drawn);
    log::info(kTarget, "[format] render_page_svg p" + std::to_string(index) + ": lock=" +
                           std::to_string(std::llround(lock_ms)) + "ms svg=" + std::to_string(std::llround(svg_ms)) +
                           "ms (" + std::to_string(std::llround(static_cast<double>(svg.size()) / 1024.0)) + "KB)");
    return svg;
}

SchemeResponse serve_preview_page(const States& s, const SchemeRequest& request) {
    auto index = preview_page_index(request_path(request));
    if (!index) return not_found();
    try {
        std::string svg = render_page_svg(s, *index);
        SchemeResponse r;
        r.status = 200;
        r.content_type = "image/svg+xml";
        r.headers = {{"Cache-Control", "no-store, no-cache, must-revalidate"}, {"Access-Control-Allow-Origin", "*"}};
        r.body.assign(svg.begin(), svg.end());
        return r;
    } catch (const Error& e) {
        print_error("[tlw://] render error for page " + std::to_string(*index) + ": " + e.what());
        return server_error(e.what());
    } catch (...) {
        handle_caught_panic();
        clear_thread_panicking();
        print_error("[tlw://] PANIC in render_page_svg for page " + std::to_string(*index));
        return server_error("Internal error: page render panicked");
    }
}

}  // namespace tlw
