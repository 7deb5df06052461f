// Chapter-ending measurement and widow fitting, run by hand from the build folder:
//   build/bench/format/depth_bench
// On the 300-page book (book_builder.hpp): reading the text runs of every page from the kept page
// SVGs, lines and analysis over all body pages, and compile_preview with fitting on beside the same
// compile with fitting off (total, passes and what each pass added).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "book_builder.hpp"
#include "db/connection.hpp"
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

int main() {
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

    // Fitting off, twice (the first warms the engine); the second's figures are the reference.
    set_paragraph_json(s, R"({"fix_widows": false})");
    call(registry, s, "compile_preview", json{{"profileId", kProfile}});
    auto t0 = Clock::now();
    json plain = call(registry, s, "compile_preview", json{{"profileId", kProfile}});
    const double plain_ms = ms_since(t0);
    std::printf("compile_preview, fitting off: %.0f ms, %llu pages, widows %llu\n", plain_ms,
                static_cast<unsigned long long>(plain["page_count"].get<std::uint64_t>()),
                static_cast<unsigned long long>(plain["depth"]["widows"].get<std::uint64_t>()));

    // The kept document's pages: runs of every page, then lines and the analysis of all body pages.
    std::shared_ptr<const CompiledDocument> doc = *s.format->document.lock();
    SectionPages sections;
    for (const auto& [label, page] : plain["section_pages"].items()) sections[label] = page.get<std::uint64_t>();
    std::vector<double> read_ms, analyze_ms;
    std::size_t run_count = 0;
    for (int rep = 0; rep < 5; ++rep) {
        auto r0 = Clock::now();
        std::vector<std::vector<TextRun>> pages(doc->pages.size());
        for (std::size_t i = 0; i < doc->pages.size(); ++i) collect_text_runs(doc->pages[i], pages[i]);
        read_ms.push_back(ms_since(r0));
        run_count = 0;
        for (const auto& p : pages) run_count += p.size();
        auto a0 = Clock::now();
        DepthReport report = analyze_depth(doc->page_count, sections, true, 3,
                                           [&](std::uint64_t i) { return runs_to_lines(pages.at(i)); });
        analyze_ms.push_back(ms_since(a0));
        if (rep == 0) {
            std::printf("  widows at 3 lines: %llu\n", static_cast<unsigned long long>(report.widows));
        }
    }
    std::printf("text runs of all %zu pages (%zu runs): median %.1f ms (target 250)\n", doc->pages.size(), run_count,
                median(read_ms));
    std::printf("lines and analysis of all body pages: median %.2f ms (target 5)\n", median(analyze_ms));

    // Fitting on, with a generous threshold so that several chapters end in widows.
    for (const char* settings : {R"({"fix_widows": true})", R"({"fix_widows": true, "widow_max_lines": 8})"}) {
        set_paragraph_json(s, settings);
        auto f0 = Clock::now();
        json fitted = call(registry, s, "compile_preview", json{{"profileId", kProfile}});
        const double fitted_ms = ms_since(f0);
        const json& t = fitted["timing"];
        std::printf(
            "compile_preview %s: %.0f ms (%.2f × fitting off), markup %.0f ms, compile %.0f ms, widows left "
            "%llu\n",
            settings, fitted_ms, fitted_ms / plain_ms, t["markup_build_ms"].get<double>(),
            t["typst_compile_ms"].get<double>(),
            static_cast<unsigned long long>(fitted["depth"]["widows"].get<std::uint64_t>()));
    }
    return 0;
}
