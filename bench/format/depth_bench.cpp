// Chapter-ending measurement and widow fitting, run by hand from the build folder:
//   build/bench/format/depth_bench [analysis | ROUNDS]
// ("analysis" stops after the analysis; ROUNDS, 1 unless given, repeats the fitting settings.)
// On the 300-page book (book_builder.hpp): lines and analysis over the kept document's counted
// lines (each chapter's last pages), and the work of compile_preview with fitting on (at 3 and 8 lines, and
// at the first threshold that finds six widows) beside the same with fitting off: the total, the
// fitting passes and each pass's markup and engine compile. Each setting runs on an engine of its
// own, started beforehand, so no setting reuses what the engine kept from the one before. The
// ratio to fitting off is the figure that counts (target: six widows within 2 × one compile).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "book_builder.hpp"
#include "db/connection.hpp"
#include "db/format_profiles.hpp"
#include "format/compile.hpp"
#include "format/depth.hpp"
#include "format/engine.hpp"
#include "format/fonts.hpp"
#include "format/pipeline.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/startup.hpp"

namespace {

namespace fs = std::filesystem;
using tlw::json;
using Clock = std::chrono::steady_clock;
using namespace tlw::format;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

constexpr std::int64_t kProfile = 1;

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

json call(const tlw::CommandRegistry& r, const tlw::States& s, const char* name, json args) {
    tlw::Outcome o = tlw::dispatch(r, s, name, tlw::Payload{std::move(args), false});
    if (o.kind != tlw::Outcome::Kind::Ok) {
        std::fprintf(stderr, "%s failed: %s\n", name, o.error.c_str());
        std::exit(1);
    }
    return o.value;
}

void set_paragraph_json(const tlw::States& s, const std::string& text) {
    auto conn = tlw::lock_project(s);
    tlw::db::execute(*conn, "UPDATE format_profiles SET paragraph_json = ?1 WHERE id = ?2", text, kProfile);
}

}  // namespace

int main(int argc, char** argv) {
    const bool analysis_only = argc > 1 && std::string(argv[1]) == "analysis";
    const int rounds = argc > 1 && !analysis_only ? std::max(1, std::atoi(argv[1])) : 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
    const fs::path tmp = fs::temp_directory_path() / "tlw-depth-bench";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    const std::string project = bench::book_project();

    auto owned = std::make_unique<tlw::OwnedStates>();
    owned->handle = tlw::platform_directories(build);
    owned->handle.temp_dir = tmp;
    tlw::run_headless_setup(*owned);
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    const tlw::States s = owned->registry();
    call(registry, s, "open_project", json{{"filepath", project}});
    s.format->engine->start();
    get_or_init_fonts(s.format->fonts);

    // The profile's paragraph settings as stored: the shared book gets them back at the end, so
    // that the benchmarks run after this one find fitting as seeded.
    std::string stored;
    {
        auto conn = tlw::lock_project(s);
        stored = tlw::db::get_format_profile(*conn, kProfile)->paragraph_json;
    }
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] { set_paragraph_json(s, stored); }};

    // Fitting off, twice (the first warms the engine); the second's figures are the reference. Its
    // lines are counted as for the largest threshold below, so that each can be analysed on it.
    set_paragraph_json(s, R"({"fix_widows": false, "widow_max_lines": 12})");
    call(registry, s, "compile_preview", json{{"profileId", kProfile}});
    auto t0 = Clock::now();
    json plain = call(registry, s, "compile_preview", json{{"profileId", kProfile}});
    const double plain_ms = ms_since(t0);
    std::printf("compile_preview, fitting off: %.0f ms, %llu pages, widows %llu\n", plain_ms,
                static_cast<unsigned long long>(plain["page_count"].get<std::uint64_t>()),
                static_cast<unsigned long long>(plain["depth"]["widows"].get<std::uint64_t>()));

    // The kept document's counted lines (each chapter's last pages): lines and the analysis.
    std::shared_ptr<const CompiledDocument> doc = *s.format->document.lock();
    SectionPages sections;
    for (const auto& [label, page] : plain["section_pages"].items()) sections[label] = page.get<std::uint64_t>();
    std::vector<double> analyze_ms;
    for (int rep = 0; rep < 5; ++rep) {
        auto a0 = Clock::now();
        DepthReport report = analyze_depth(*doc, sections, true, 3);
        analyze_ms.push_back(ms_since(a0));
        if (rep == 0) std::printf("  widows at 3 lines: %llu\n", static_cast<unsigned long long>(report.widows));
    }
    std::printf("lines and analysis of the counted body lines (%zu): median %.2f ms (target 5)\n",
                doc->counted_lines.size(), median(analyze_ms));

    if (analysis_only) return 0;

    // How many chapter endings each threshold counts on the unfitted book; the first threshold that
    // counts six or more is the six-widow variant of the book.
    std::uint64_t six_widows = 0;
    std::printf("widows by threshold on the unfitted book:");
    for (std::uint64_t n = 1; n <= 12; ++n) {
        const std::uint64_t w = analyze_depth(*doc, sections, true, n).widows;
        std::printf(" %llu:%llu", static_cast<unsigned long long>(n), static_cast<unsigned long long>(w));
        if (six_widows == 0 && w >= 6) six_widows = n;
    }
    std::printf("\n");

    // The same work as compile_preview (reading the book, then typesetting it), fitting off and on,
    // with the time of every pass: markup, the compile as waited for, and the engine's own split.
    const fs::path temp_dir = tmp;
    EngineOptions engine_options;
    engine_options.script = build / "resources" / "engine" / "engine.js";
    engine_options.package_cache = s.format->packages.cache_dir;
    engine_options.temp_dir = tmp;
    auto typeset = [&](const std::string& settings) {
        set_paragraph_json(s, settings);
        auto conn = tlw::lock_project(s);
        auto profile = tlw::db::get_format_profile(*conn, kProfile);
        Engine engine(engine_options);
        engine.start();
        auto t0 = Clock::now();
        CompileTiming timing;
        const BookSource source = read_book_source(*conn, *profile, true, timing);
        EngineContext context{engine, s.format->fonts, temp_dir};
        TypesetBook book = typeset_book(source, context, timing);
        const double total = ms_since(t0);
        std::printf("%s: %.0f ms, %llu fitting passes, %llu widows left (%s), %d engine restarts\n", settings.c_str(),
                    total, static_cast<unsigned long long>(book.fitting_passes),
                    static_cast<unsigned long long>(book.result.depth.widows),
                    tlw::to_json_text(to_json(book.result.depth)["pages"]).c_str(), engine.starts() - 1);
        for (std::size_t i = 0; i < book.passes.size(); ++i) {
            const PassTiming& p = book.passes[i];
            std::printf(
                "  pass %zu: %.0f ms = markup %.0f + compile %.0f (engine %.0f, transfer %.0f), engine %llu MB\n", i,
                p.markup_ms + p.compile_ms, p.markup_ms, p.compile_ms, p.engine_ms, p.compile_ms - p.engine_ms,
                static_cast<unsigned long long>(p.engine_rss >> 20));
        }
        std::printf("  PDF %.0f ms\n", book.pdf_ms);
        return total;
    };
    std::vector<std::uint64_t> thresholds{3, 8};
    if (six_widows != 0 && six_widows != 3 && six_widows != 8) thresholds.push_back(six_widows);
    // Per threshold, the ratios to fitting off of the same round.
    std::map<std::uint64_t, std::vector<double>> ratios;
    std::vector<double> off_times;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d (load %s)\n", round + 1, load_average().c_str());
        const double off_ms = typeset(R"({"fix_widows": false})");
        off_times.push_back(off_ms);
        for (std::uint64_t n : thresholds) {
            const std::string settings = R"({"fix_widows": true, "widow_max_lines": )" + std::to_string(n) + "}";
            const double ms = typeset(settings);
            ratios[n].push_back(ms / off_ms);
            std::printf("  fitting at %llu lines%s: %.2f × fitting off (target 2 with six widows)\n",
                        static_cast<unsigned long long>(n), n == six_widows ? " (six-widow variant)" : "", ms / off_ms);
        }
    }
    std::printf("medians over %d rounds (load %s): fitting off %.0f ms\n", rounds, load_average().c_str(),
                median(off_times));
    for (std::uint64_t n : thresholds) {
        auto v = ratios[n];
        std::sort(v.begin(), v.end());
        std::printf("  at %llu lines%s: min %.2f × median %.2f × max %.2f ×\n", static_cast<unsigned long long>(n),
                    n == six_widows ? " (six widows)" : "", v.front(), median(v), v.back());
    }
    return 0;
}
