// The typesetting pipeline's figures, run by hand from the build folder:
//   build/bench/format/pipeline_bench
// The 300-page book (book_builder.hpp) with widow fitting off, through the real commands, beside a
// bare Node script (pipeline_bare.js) running the same package on the same markup and pictures:
// compile_preview cold (the book's first compile) and warm (one word of a chapter title changed),
// against the bare compile plus whole-document SVG; export_format_pdf against compile, SVG and PDF;
// every phase of CompileTiming; and a page request through the "tlw" scheme after a compile.
// Runs alternate between ours and the bare script so that both meet the same load.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "book_builder.hpp"
#include "db/connection.hpp"
#include "db/format_profiles.hpp"
#include "format/engine.hpp"
#include "format/fonts.hpp"
#include "format/pipeline.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/schemes/preview.hpp"
#include "lib/startup.hpp"

namespace {

namespace fs = std::filesystem;
using tlw::json;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

constexpr std::int64_t kProfile = 1;   // 6×9 paperback
constexpr std::int64_t kChapter = 20;  // the chapter whose title changes by one word
constexpr int kPreviewRuns = 5;
constexpr int kExportRuns = 3;

// The bare script, fed one command line at a time.
struct Bare {
    pid_t pid = 0;
    FILE* in = nullptr;
    FILE* out = nullptr;

    std::vector<double> ask(const std::string& line) {
        std::fprintf(in, "%s\n", line.c_str());
        std::fflush(in);
        char buf[256] = {};
        std::vector<double> v;
        if (!std::fgets(buf, sizeof buf, out)) return v;
        char* p = buf;
        for (char* end = nullptr;; p = end) {
            double d = std::strtod(p, &end);
            if (end == p) break;
            v.push_back(d);
        }
        return v;
    }
};

Bare start_bare(const std::string& script, const fs::path& engine_dir, const fs::path& files, const fs::path& labels,
                std::uint64_t paragraphs) {
    int to_child[2];
    int from_child[2];
    // Close-on-exec, so that an engine started later holds no end of these pipes.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) std::exit(1);
    Bare b;
    b.pid = ::fork();
    if (b.pid == 0) {
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        ::close(to_child[1]);
        ::close(from_child[0]);
        std::string paras = std::to_string(paragraphs);
        ::execlp("node", "node", script.c_str(), engine_dir.c_str(), files.c_str(), labels.c_str(), paras.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    b.in = ::fdopen(to_child[1], "w");
    b.out = ::fdopen(from_child[0], "r");
    return b;
}

json call(const tlw::CommandRegistry& r, const tlw::States& s, const char* name, json args) {
    tlw::Outcome o = tlw::dispatch(r, s, name, tlw::Payload{std::move(args), false});
    if (o.kind != tlw::Outcome::Kind::Ok) {
        std::fprintf(stderr, "%s failed: %s\n", name, o.error.c_str());
        std::exit(1);
    }
    return o.value;
}

void set_chapter_title(const tlw::States& s, const std::string& title) {
    auto project = tlw::lock_project(s);
    tlw::db::execute(*project, "UPDATE chapters SET title = ?1 WHERE id = ?2", title, kChapter);
}

void print_timing(const char* what, const json& t) {
    std::printf(
        "  %s: total %.0f | db %.1f ydoc %.1f markup %.1f compile %.0f ms | %llu pages, %llu chapters, %llu KB "
        "markup\n",
        what, t["total_ms"].get<double>(), t["db_load_ms"].get<double>(), t["ydoc_extract_ms"].get<double>(),
        t["markup_build_ms"].get<double>(), t["typst_compile_ms"].get<double>(),
        static_cast<unsigned long long>(t["page_count"].get<std::uint64_t>()),
        static_cast<unsigned long long>(t["chapter_count"].get<std::uint64_t>()),
        static_cast<unsigned long long>(t["markup_len"].get<std::uint64_t>() / 1024));
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
    const fs::path engine_dir = build / "resources" / "engine";
    const fs::path tmp = fs::temp_directory_path() / "tlw-pipeline-bench";
    fs::remove_all(tmp);
    fs::create_directories(tmp / "files");
    const std::string project = tlw::format::bench::book_project();

    auto owned = std::make_unique<tlw::OwnedStates>();
    owned->handle = tlw::platform_directories(build);
    owned->handle.temp_dir = tmp;
    tlw::run_headless_setup(*owned);
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    const tlw::States s = owned->registry();
    std::printf("book: %s\n", project.c_str());
    call(registry, s, "open_project", json{{"filepath", project}});
    set_chapter_title(s, "Chapter 20");

    // Fitting off; the markup's labels, paragraphs and pictures (previews and full size) for the
    // bare script, from the same generator.
    std::uint64_t paragraphs = 0;
    {
        auto conn = tlw::lock_project(s);
        tlw::db::execute(*conn, "UPDATE format_profiles SET paragraph_json = '{\"fix_widows\": false}' WHERE id = ?1",
                         kProfile);
        auto profile = *tlw::db::get_format_profile(*conn, kProfile);
        tlw::format::CompileTiming unused;
        auto source = tlw::format::read_book_source(*conn, profile, unused);
        std::ofstream labels(tmp / "labels.txt");
        for (bool preview : {true, false}) {
            auto generated = tlw::format::build_typst_markup(profile, source.front_pages, source.chapters,
                                                             source.back_pages, source.texts, *conn, preview, {});
            for (const auto& [path, bytes] : generated.images) {
                std::ofstream(tmp / "files" / path.substr(1), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
            if (preview) {
                for (const auto& l : generated.labels) labels << l << "\n";
                paragraphs = generated.paragraph_count;
            }
        }
    }

    // Both engines started and their font searches done before the first measured compile.
    s.format->engine->start();
    tlw::format::get_or_init_fonts(s.format->fonts);
    const char* src = std::getenv("TLW_SOURCE_DIR");
    const std::string script = src ? std::string(src) + "/bench/format/pipeline_bare.js"
                                   : (build.parent_path() / "bench/format/pipeline_bare.js").string();
    Bare bare = start_bare(script, engine_dir, tmp / "files", tmp / "labels.txt", paragraphs);
    const fs::path debug = tmp / "tlw_typst_debug.typ";

    std::printf("compile_preview, %d runs (the first cold, then one word changed each time):\n", kPreviewRuns);
    std::vector<double> ours_warm, bare_warm;
    double ours_cold = 0, bare_cold = 0;
    for (int run = 0; run < kPreviewRuns; ++run) {
        if (run > 0) set_chapter_title(s, "Chapter 20" + std::string(run, '!'));
        auto t0 = Clock::now();
        json result = call(registry, s, "compile_preview", json{{"profileId", kProfile}});
        double ours = ms_since(t0);
        fs::copy_file(debug, tmp / "markup.typ", fs::copy_options::overwrite_existing);
        auto b = bare.ask("compile " + (tmp / "markup.typ").string());
        double theirs = b.size() >= 2 ? b[0] + b[1] : 0;
        std::printf(
            "  run %d: ours %.0f ms, bare %.0f ms (compile %.0f + SVG and split %.0f), ratio %.2f, engine starts %d\n",
            run, ours, theirs, b.size() >= 2 ? b[0] : 0, b.size() >= 2 ? b[1] : 0, ours / theirs,
            s.format->engine->starts());
        print_timing("phases", result["timing"]);
        if (run == 0) {
            ours_cold = ours;
            bare_cold = theirs;
        } else {
            ours_warm.push_back(ours);
            bare_warm.push_back(theirs);
        }
    }
    std::printf("compile_preview cold: ours %.0f ms, bare %.0f ms, ratio %.2f\n", ours_cold, bare_cold,
                ours_cold / bare_cold);
    std::printf("compile_preview warm (median): ours %.0f ms, bare %.0f ms, ratio %.2f\n", median(ours_warm),
                median(bare_warm), median(ours_warm) / median(bare_warm));

    // A page through the scheme after the compile: every page once.
    {
        std::vector<double> each;
        std::uint64_t pages = (*s.format->document.lock())->page_count;
        for (std::uint64_t i = 0; i < pages; ++i) {
            tlw::SchemeRequest request;
            request.method = "GET";
            request.uri = "tlw://localhost/preview/page/" + std::to_string(i) + ".svg?v=1";
            auto t0 = Clock::now();
            auto r = tlw::serve_preview_page(s, request);
            each.push_back(ms_since(t0));
            if (r.status != 200) std::fprintf(stderr, "page %llu: %d\n", static_cast<unsigned long long>(i), r.status);
        }
        std::vector<double> sorted = each;
        std::sort(sorted.begin(), sorted.end());
        std::printf("page request through the scheme: median %.3f ms, max %.3f ms over %zu pages\n", median(each),
                    sorted.back(), each.size());
    }

    std::printf("export_format_pdf, %d runs (one word changed each time):\n", kExportRuns);
    std::vector<double> ours_export, bare_export;
    for (int run = 0; run < kExportRuns; ++run) {
        set_chapter_title(s, "Chapter 20" + std::string(run + 1, '?'));
        auto t0 = Clock::now();
        json pdf = call(registry, s, "export_format_pdf", json{{"profileId", kProfile}});
        double ours = ms_since(t0);
        fs::copy_file(debug, tmp / "markup.typ", fs::copy_options::overwrite_existing);
        auto b = bare.ask("compile " + (tmp / "markup.typ").string());
        auto p = bare.ask("pdf");
        double theirs = (b.size() >= 2 ? b[0] + b[1] : 0) + (p.empty() ? 0 : p[0]);
        std::printf(
            "  run %d: ours %.0f ms (%zu KB), bare %.0f ms (compile %.0f + SVG %.0f + PDF %.0f), ratio %.2f, engine "
            "starts %d\n",
            run, ours, pdf.get_binary().size() / 1024, theirs, b.size() >= 2 ? b[0] : 0, b.size() >= 2 ? b[1] : 0,
            p.empty() ? 0 : p[0], ours / theirs, s.format->engine->starts());
        ours_export.push_back(ours);
        bare_export.push_back(theirs);
    }
    std::printf("export_format_pdf (median): ours %.0f ms, bare %.0f ms, ratio %.2f\n", median(ours_export),
                median(bare_export), median(ours_export) / median(bare_export));

    // Where our compile time goes: the engine's own compile, its SVG and split, and the rest (the
    // pages' way into this process).
    {
        auto conn = tlw::lock_project(s);
        auto profile = *tlw::db::get_format_profile(*conn, kProfile);
        tlw::format::CompileTiming unused;
        auto source = tlw::format::read_book_source(*conn, profile, unused);
        for (int run = 0; run < 2; ++run) {
            source.texts.title = "Breakdown " + std::to_string(run);
            auto generated = tlw::format::build_typst_markup(profile, source.front_pages, source.chapters,
                                                             source.back_pages, source.texts, *conn, true, {});
            tlw::format::EngineCompile request{generated.markup, generated.images, generated.labels,
                                               generated.paragraph_count, true};
            auto t0 = Clock::now();
            auto r = s.format->engine->compile(request);
            double total = ms_since(t0);
            std::printf("  breakdown: round trip %.0f ms = engine compile %.0f + SVG and split %.0f + the rest %.0f\n",
                        total, r.engine_ms, r.svg_ms, total - r.engine_ms - r.svg_ms);
        }
    }

    set_chapter_title(s, "Chapter 20");
    std::fclose(bare.in);
    std::fclose(bare.out);
    int status = 0;
    ::waitpid(bare.pid, &status, 0);
    return 0;
}
