// The typesetting pipeline's figures, run by hand from the build folder:
//   build/bench/format/pipeline_bench [ROUNDS]
// The 300-page book (book_builder.hpp) with its profile's widow fitting as seeded, through the real
// commands, beside a bare Node script (pipeline_bare.js) running the same package on the same
// markup and pictures. Each round, in turn:
//   - export_format_pdf cold (a freshly started engine, nothing of earlier fitting kept) against
//     the bare script's first compile and PDF in a fresh process; then the resident memory of both
//     engines after their PDF;
//   - export_format_pdf after a one-word change of a chapter title (warm) against the bare warm
//     compile and PDF of the new markup; then the same with the change in another chapter;
//   - compile_preview cold and the first page through the "tlw" scheme against the bare cold
//     compile alone.
// Rounds interleave ours and the bare script so that both meet the same load; min/median/max of
// the ratios are printed with the load. Then every page through the scheme once, and where the
// compile's time goes. TLW_BENCH_PDF_OUT names a file for the first export's PDF; TLW_BENCH_NOVEL
// runs on a corpus novel instead (book_builder.hpp).
#include <fcntl.h>
#include <signal.h>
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
#include "db/chapters.hpp"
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

constexpr std::int64_t kProfile = 1;       // 6×9 paperback
constexpr std::int64_t kChapter = 20;      // the chapter whose title changes by one word
constexpr std::int64_t kOtherChapter = 5;  // the one changed after it, for the second warm export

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

void set_chapter_title(const tlw::States& s, const std::string& title, std::int64_t chapter = kChapter) {
    auto project = tlw::lock_project(s);
    tlw::db::execute(*project, "UPDATE chapters SET title = ?1 WHERE id = ?2", title, chapter);
}

std::string chapter_title(const tlw::States& s, std::int64_t chapter) {
    auto project = tlw::lock_project(s);
    auto found = tlw::db::get_chapter(*project, chapter);
    return found ? found->title : std::string();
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

double resident_mb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    double size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Spread {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    std::string text() const {
        if (v.empty()) return "-";
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        char buf[96];
        std::snprintf(buf, sizeof buf, "min %.2f median %.2f max %.2f", s.front(), s[s.size() / 2], s.back());
        return buf;
    }
};

// A fresh engine, as when the application starts: the running one is ended and the next one
// started before anything is timed, and what widow fitting settled before is forgotten.
void fresh_engine(const tlw::States& s) {
    s.format->fitting.lock()->books.clear();
    pid_t pid = s.format->engine->pid();
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        while (::kill(pid, 0) == 0) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            auto close = line.rfind(')');
            if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') break;
        }
    }
    s.format->engine->start();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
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
    const std::string other_title = chapter_title(s, kOtherChapter);

    // The markup's labels, paragraphs and pictures (previews and full size) for the bare script,
    // from the same generator.
    std::uint64_t paragraphs = 0;
    std::string paragraph_json;
    {
        auto conn = tlw::lock_project(s);
        auto profile = *tlw::db::get_format_profile(*conn, kProfile);
        paragraph_json = profile.paragraph_json;
        tlw::format::CompileTiming unused;
        std::ofstream labels(tmp / "labels.txt");
        for (bool preview : {true, false}) {
            auto source = tlw::format::read_book_source(*conn, profile, preview, unused);
            auto generated = tlw::format::build_typst_markup(source, {});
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
    std::printf("widow fitting as seeded: %s\n", paragraph_json.c_str());

    tlw::format::get_or_init_fonts(s.format->fonts);
    const char* src = std::getenv("TLW_SOURCE_DIR");
    const std::string script = src ? std::string(src) + "/bench/format/pipeline_bare.js"
                                   : (build.parent_path() / "bench/format/pipeline_bare.js").string();
    const fs::path debug = tmp / "tlw_typst_debug.typ";
    auto fresh_bare = [&] {
        Bare b = start_bare(script, engine_dir, tmp / "files", tmp / "labels.txt", paragraphs);
        char line[64] = {};
        if (!std::fgets(line, sizeof line, b.out)) std::exit(1);  // "ready"
        return b;
    };
    auto end_bare = [](Bare& b) {
        std::fclose(b.in);
        std::fclose(b.out);
        int status = 0;
        ::waitpid(b.pid, &status, 0);
    };
    // The bare compile (and PDF) of the markup our last compile wrote.
    auto bare_compile = [&](Bare& b, bool pdf) {
        fs::copy_file(debug, tmp / "markup.typ", fs::copy_options::overwrite_existing);
        auto c = b.ask("compile " + (tmp / "markup.typ").string());
        double ms = c.empty() ? 0 : c[0];
        if (pdf) {
            auto p = b.ask("pdf");
            ms += p.empty() ? 0 : p[0];
        }
        return ms;
    };

    Spread export_cold, export_warm, export_warm_other, preview_first_page, memory;
    int title = 0;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d (load %s)\n", round + 1, load_average().c_str());

        // export_format_pdf, cold.
        set_chapter_title(s, "Chapter 20" + std::string(++title % 7, '!'));
        fresh_engine(s);
        auto t0 = Clock::now();
        json pdf = call(registry, s, "export_format_pdf", json{{"profileId", kProfile}});
        double ours = ms_since(t0);
        const double ours_mb = resident_mb(s.format->engine->pid());
        Bare bare = fresh_bare();
        double theirs = bare_compile(bare, true);
        auto rss = bare.ask("rss");
        const double bare_mb = rss.empty() ? 0 : rss[0] / (1024.0 * 1024.0);
        // The typeset book, to compare the output of two versions (pdftotext, page count).
        const char* pdf_out = std::getenv("TLW_BENCH_PDF_OUT");
        if (round == 0 && pdf_out && *pdf_out) {
            const auto& bytes = pdf.get_binary();
            std::ofstream(pdf_out, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        export_cold.add(ours / theirs);
        memory.add(ours_mb / bare_mb);
        std::printf("  export cold: ours %.0f ms (%zu KB), bare compile + PDF %.0f ms, ratio %.2f\n", ours,
                    pdf.get_binary().size() / 1024, theirs, ours / theirs);
        std::printf("  engine memory after it: ours %.0f MB, bare %.0f MB, ratio %.2f\n", ours_mb, bare_mb,
                    ours_mb / bare_mb);

        // The same after a one-word change (warm).
        set_chapter_title(s, "Chapter 20" + std::string(++title % 7, '!'));
        t0 = Clock::now();
        call(registry, s, "export_format_pdf", json{{"profileId", kProfile}});
        ours = ms_since(t0);
        theirs = bare_compile(bare, true);
        export_warm.add(ours / theirs);
        std::printf("  export warm: ours %.0f ms, bare warm compile + PDF %.0f ms, ratio %.2f\n", ours, theirs,
                    ours / theirs);
        // Again with the change in another chapter: what fitting settled for the rest is kept, so
        // this export fits only that chapter (the first warm export also fits chapter 20 whole).
        set_chapter_title(s, other_title + std::string(title % 7, '!'), kOtherChapter);
        t0 = Clock::now();
        call(registry, s, "export_format_pdf", json{{"profileId", kProfile}});
        ours = ms_since(t0);
        theirs = bare_compile(bare, true);
        export_warm_other.add(ours / theirs);
        std::printf("  export warm, chapter 5 changed: ours %.0f ms, bare warm compile + PDF %.0f ms, ratio %.2f\n",
                    ours, theirs, ours / theirs);
        end_bare(bare);

        // compile_preview cold, then the first page.
        set_chapter_title(s, "Chapter 20" + std::string(++title % 7, '!'));
        fresh_engine(s);
        t0 = Clock::now();
        json result = call(registry, s, "compile_preview", json{{"profileId", kProfile}});
        const double compiled = ms_since(t0);
        tlw::SchemeRequest request;
        request.method = "GET";
        request.uri = "tlw://localhost/preview/page/0.svg?v=" + std::to_string(round);
        auto page = tlw::serve_preview_page(s, request);
        ours = ms_since(t0);
        if (page.status != 200) std::fprintf(stderr, "first page: %d\n", page.status);
        bare = fresh_bare();
        theirs = bare_compile(bare, false);
        end_bare(bare);
        preview_first_page.add(ours / theirs);
        std::printf(
            "  preview cold + first page: ours %.0f ms (compile_preview %.0f), bare compile %.0f ms, ratio "
            "%.2f\n",
            ours, compiled, theirs, ours / theirs);
        print_timing("phases", result["timing"]);
    }
    std::printf("ratios over %d rounds (load %s):\n", rounds, load_average().c_str());
    std::printf("  export_format_pdf cold / bare compile + PDF (target 1.5): %s\n", export_cold.text().c_str());
    std::printf("  export_format_pdf warm / bare warm compile + PDF (target 3): %s\n", export_warm.text().c_str());
    std::printf("  the same, chapter 5 changed: %s\n", export_warm_other.text().c_str());
    std::printf("  compile_preview cold + first page / bare compile (target 1.3): %s\n",
                preview_first_page.text().c_str());
    std::printf("  engine memory after the export / bare compile + PDF (target 1.5): %s\n", memory.text().c_str());

    // Every page through the scheme once.
    {
        std::vector<double> each;
        std::size_t bytes = 0;
        std::uint64_t pages = (*s.format->document.lock())->page_count;
        for (std::uint64_t i = 0; i < pages; ++i) {
            tlw::SchemeRequest request;
            request.method = "GET";
            request.uri = "tlw://localhost/preview/page/" + std::to_string(i) + ".svg?v=1";
            auto t0 = Clock::now();
            auto r = tlw::serve_preview_page(s, request);
            each.push_back(ms_since(t0));
            bytes += r.body.size();
            if (r.status != 200) std::fprintf(stderr, "page %llu: %d\n", static_cast<unsigned long long>(i), r.status);
        }
        std::vector<double> sorted = each;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "page request through the scheme: min %.1f median %.1f max %.1f ms over %zu pages, %zu KB average\n",
            sorted.front(), median(each), sorted.back(), each.size(),
            bytes / std::max<std::size_t>(1, each.size()) / 1024);
    }

    set_chapter_title(s, "Chapter 20");
    set_chapter_title(s, other_title, kOtherChapter);
    return 0;
}
