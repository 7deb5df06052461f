// The typesetting engine's figures, run by hand from the build folder:
//   build/bench/format/engine_bench
// Engine start, the first font listing, a 300-page book compiled with its whole-document SVG split
// into pages through our client beside a bare Node script doing the same with the same package, a
// page taken from the kept split, and the resident memory over 40 distinct compiles.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/locked.hpp"
#include "format/compile.hpp"
#include "format/engine.hpp"
#include "format/fonts.hpp"
#include "format/state.hpp"

namespace {

using namespace tlw::format;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A book of 40 chapters and 3,000 labelled paragraphs (about 100,000 words), with running headers,
// in the shape the generator writes.
CompileInput book() {
    static const char* words[] = {"the",   "rain",   "had",    "stopped", "by",      "noon",  "and",    "streets",
                                  "were",  "quiet",  "again",  "under",   "a",       "pale",  "sky",    "that",
                                  "she",   "walked", "toward", "harbour", "where",   "boats", "waited", "silent",
                                  "light", "fell",   "across", "water",   "morning", "cold",  "letter", "remembered"};
    CompileInput in;
    std::string& m = in.markup;
    m += "#set page(width: 5.5in, height: 8.5in, margin: (inside: 0.875in, outside: 0.625in, y: 0.75in),\n"
         "  header: context { let h = query(heading.where(level: 1).before(here())); "
         "if h.len() > 0 and calc.even(here().page()) { smallcaps(h.last().body) } })\n"
         "#set text(font: (\"EB Garamond 12\", \"Liberation Serif\"), size: 11pt)\n"
         "#set par(justify: true, first-line-indent: 1.2em, spacing: 0.65em)\n";
    unsigned seed = 7;
    std::uint64_t para = 0;
    for (int ch = 1; ch <= 40; ++ch) {
        std::string label = "tlw-ch-" + std::to_string(ch);
        in.labels.push_back(label);
        m += "#pagebreak(weak: true)\n#[#metadata(none) <" + label + ">]\n= Chapter " + std::to_string(ch) + "\n\n";
        for (int p = 0; p < 75; ++p) {
            m += "#metadata(none) <tlw-par-" + std::to_string(para++) + ">";
            for (int w = 0; w < 34; ++w) {
                seed = seed * 1103515245u + 12345u;
                m += words[(seed >> 16) % 32];
                m += w == 33 ? ".\n\n" : " ";
            }
        }
    }
    for (int fp = 1; fp <= 3; ++fp) in.labels.push_back("tlw-fp-" + std::to_string(fp));
    in.paragraphs = para;
    return in;
}

std::uint64_t mb(std::uint64_t bytes) { return bytes / (1024 * 1024); }

}  // namespace

int main() {
    std::filesystem::path build =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
    std::filesystem::path engine_dir = build / "resources" / "engine";
    std::filesystem::path tmp = std::filesystem::temp_directory_path() / "tlw-engine-bench";
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    EngineOptions options;
    options.script = engine_dir / "engine.js";
    options.package_cache = package_cache_dir(tmp / "cache", tmp);
    options.temp_dir = tmp;

    // Engine start: spawn, the four embedded faces, the compiler with its system font scan.
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i) {
        Engine e(options);
        auto t = Clock::now();
        e.start();
        starts.push_back(ms_since(t));
    }
    std::printf("engine start: median %.0f ms (runs:", median(starts));
    for (double s : starts) std::printf(" %.0f", s);
    std::printf(")\n");

    Engine engine(options);
    engine.start();
    tlw::OnceSlot<FontCache> fonts;
    auto t = Clock::now();
    auto families = list_system_fonts(fonts, engine);
    std::printf("first list_system_fonts (fontconfig search and one probe compile): %.0f ms, %zu families\n",
                ms_since(t), families.size());
    t = Clock::now();
    list_system_fonts(fonts, engine);
    std::printf("later list_system_fonts: %.3f ms\n", ms_since(t));

    CompileInput input = book();
    std::string markup = input.markup;
    const int runs = 5;
    // Our client: compile, whole-document SVG, split into pages, pages back in this process.
    compile_document(engine, CompileInput{"x", {}, {}, 0}, tmp);
    std::vector<double> ours;
    std::shared_ptr<CompiledDocument> doc;
    for (int run = 0; run < runs; ++run) {
        input.markup = markup + " run" + std::to_string(run);
        auto t0 = Clock::now();
        doc = compile_document(engine, input, tmp);
        ours.push_back(ms_since(t0));
    }
    std::printf("book: %llu pages, %zu split, %zu KB markup, %zu labels, %llu paragraphs\n",
                static_cast<unsigned long long>(doc->page_count), doc->pages.size(), markup.size() / 1024,
                input.labels.size(), static_cast<unsigned long long>(input.paragraphs));

    // The bare script, same package, same markup and label block.
    std::filesystem::path markup_file = tmp / "book.typ";
    std::ofstream(markup_file) << "#set document(date: none);" << markup;
    std::string labels;
    for (const auto& l : input.labels) labels += (labels.empty() ? "" : ",") + l;
    std::string script = (build / ".." / "bench" / "format" / "bare_compile.js").string();
    if (const char* src = std::getenv("TLW_SOURCE_DIR")) script = std::string(src) + "/bench/format/bare_compile.js";
    std::string cmd = "node '" + script + "' '" + engine_dir.string() + "' '" + markup_file.string() + "' '" + labels +
                      "' " + std::to_string(input.paragraphs) + " " + std::to_string(runs);
    std::string out;
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, pipe)) out += buf;
        ::pclose(pipe);
    }
    std::vector<double> bare;
    auto at = out.find('[');
    while (at != std::string::npos && at + 1 < out.size() && out[at] != ']') {
        char* end = nullptr;
        bare.push_back(std::strtod(out.c_str() + at + 1, &end));
        at = static_cast<std::size_t>(end - out.c_str());
    }
    std::printf(
        "compile + SVG + split, %d distinct compiles: ours median %.0f ms, bare script median %.0f ms, "
        "ratio %.2f\n  ours:",
        runs, median(ours), median(bare), median(bare) > 0 ? median(ours) / median(bare) : 0.0);
    for (double v : ours) std::printf(" %.0f", v);
    std::printf("\n  bare:");
    for (double v : bare) std::printf(" %.0f", v);
    std::printf("\n");

    // A page from the kept split, as the preview takes it: a copy under the document's lock.
    tlw::Locked<std::shared_ptr<CompiledDocument>> kept(doc);
    t = Clock::now();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < doc->pages.size(); ++i) {
        std::string page = (*kept.lock())->pages[i];
        bytes += page.size();
    }
    std::printf("page from the kept split: %.4f ms each (%zu KB average)\n", ms_since(t) / doc->pages.size(),
                bytes / doc->pages.size() / 1024);

    // Memory over 40 distinct compiles with the default limit.
    std::printf("40 distinct compiles (limit %llu MB): resident MB after each, * = engine replaced before it\n ",
                static_cast<unsigned long long>(mb(kEngineMemoryLimit)));
    int before = engine.starts();
    auto t40 = Clock::now();
    for (int run = 0; run < 40; ++run) {
        input.markup = markup + " memory" + std::to_string(run);
        compile_document(engine, input, tmp);
        bool replaced = engine.starts() != before;
        before = engine.starts();
        std::printf(" %llu%s", static_cast<unsigned long long>(mb(engine.last_rss())), replaced ? "*" : "");
        std::fflush(stdout);
    }
    std::printf("\n  %.1f s in all\n", ms_since(t40) / 1000);
    std::filesystem::remove_all(tmp);
}
