// The typesetting engine's figures, run by hand from the build folder:
//   build/bench/format/engine_bench
// Engine start, the first font listing, a 300-page book compiled with its whole-document SVG split
// into pages through our client beside a bare Node script doing the same with the same package, a
// page taken from the kept split, and the resident memory over 40 distinct compiles.
#include <sys/wait.h>
#include <unistd.h>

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
    input.render = true;  // the engine's whole-document SVG, as the bare script draws it
    std::string markup = input.markup;
    const int runs = 5;

    // The bare script, same package, same markup and label block, started beside our engine; the
    // runs alternate between the two so that both meet the same load.
    std::filesystem::path markup_file = tmp / "book.typ";
    std::ofstream(markup_file) << "#set document(date: none);" << markup;
    std::string labels;
    for (const auto& l : input.labels) labels += (labels.empty() ? "" : ",") + l;
    const char* src = std::getenv("TLW_SOURCE_DIR");
    std::string script = src ? std::string(src) + "/bench/format/bare_compile.js"
                             : (build.parent_path() / "bench/format/bare_compile.js").string();
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return 1;
    pid_t bare_pid = ::fork();
    if (bare_pid == 0) {
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        ::close(to_child[1]);
        ::close(from_child[0]);
        std::string paras = std::to_string(input.paragraphs);
        std::string dir = engine_dir.string();
        std::string file = markup_file.string();
        ::execlp("node", "node", script.c_str(), dir.c_str(), file.c_str(), labels.c_str(), paras.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    FILE* bare_in = ::fdopen(to_child[1], "w");
    FILE* bare_out = ::fdopen(from_child[0], "r");
    auto bare_run = [&](int run) {
        std::fprintf(bare_in, "%d\n", run);
        std::fflush(bare_in);
        char line[256] = {};
        if (!std::fgets(line, sizeof line, bare_out)) return 0.0;
        return std::strtod(line, nullptr);
    };

    // Our client: compile, whole-document SVG, split into pages, pages back in this process.
    compile_document(engine, CompileInput{"x", {}, {}, 0}, tmp);
    std::vector<double> ours;
    std::vector<double> bare;
    std::shared_ptr<CompiledDocument> doc;
    for (int run = 0; run < runs; ++run) {
        input.markup = markup + " run" + std::to_string(run);
        auto t0 = Clock::now();
        doc = compile_document(engine, input, tmp);
        ours.push_back(ms_since(t0));
        bare.push_back(bare_run(run));
    }
    std::fclose(bare_in);
    std::fclose(bare_out);
    int status = 0;
    ::waitpid(bare_pid, &status, 0);
    std::printf("book: %llu pages, %zu split, %zu KB markup, %zu labels, %llu paragraphs\n",
                static_cast<unsigned long long>(doc->page_count), doc->pages.size(), markup.size() / 1024,
                input.labels.size(), static_cast<unsigned long long>(input.paragraphs));
    // The first run of each is cold (the book's first compile); the ratio is taken over the others.
    std::vector<double> ours_warm(ours.begin() + 1, ours.end());
    std::vector<double> bare_warm(bare.begin() + 1, bare.end());
    std::printf(
        "compile + SVG + split, distinct compiles alternating: ours median %.0f ms, bare script median %.0f "
        "ms, ratio %.2f (first, cold: %.0f / %.0f ms)\n  ours:",
        median(ours_warm), median(bare_warm), median(bare_warm) > 0 ? median(ours_warm) / median(bare_warm) : 0.0,
        ours[0], bare[0]);
    for (double v : ours) std::printf(" %.0f", v);
    std::printf("\n  bare:");
    for (double v : bare) std::printf(" %.0f", v);
    std::printf("\n");

    // Where our time goes: the engine's compile, its SVG and split, and the rest (transfer, copies).
    for (int run = 0; run < 3; ++run) {
        EngineCompile request{.markup = markup + " split" + std::to_string(run),
                              .files = {},
                              .labels = input.labels,
                              .paragraphs = input.paragraphs,
                              .parts = {},
                              .definitions_end = 0,
                              .svg = true,
                              .pass = 0};
        auto t0 = Clock::now();
        auto r = engine.compile(request);
        double total = ms_since(t0);
        std::printf("  breakdown: round trip %.0f ms = engine compile %.0f + SVG and split %.0f + the rest %.0f\n",
                    total, r.engine_ms, r.svg_ms, total - r.engine_ms - r.svg_ms);
    }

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
