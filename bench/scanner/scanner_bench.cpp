// The entity scanner on the corpus projects (corpus_projects.hpp): Emma, 55 chapters of about
// 157,000 words, with the story bible of 500 entities and 1,500 names and aliases.
//
// scan_text: the editor's call after a typing pause, on the first 5,000 words of the novel, through
// the dispatcher, terms and automaton built inside (target: at most 10 ms). Beside it the scan
// alone, the automaton build alone, and the matching alone, which ahocorasick_bench.py measures
// for python3-ahocorasick on the same text and terms (the text is written to sample-5000.txt in
// the novel's chapter folder).
// scan_all_chapters: cold (the decoded-text cache emptied before each run) and warm (every chapter
// decoded already), and the decoding alone; the warm figure is the work after decoding (target: at
// most 100 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "corpus_projects.hpp"
#include "db/chapters.hpp"
#include "db/entities.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"
#include "scanner/scanner.hpp"
#include "text_utils/utf8.hpp"

namespace {

namespace fs = std::filesystem;

using Project = tlw::bench::CorpusSession;

// The novel's chapters joined by blank lines, up to the end of its 5,000th word (runs of
// non-white-space); written beside the chapters for the Python comparison.
std::string sample_5000(const std::string& novel) {
    const fs::path dir = tlw::bench::corpus_chapters(novel);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".txt" && e.path().stem() != "sample-5000") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) {
        std::stringstream text;
        text << std::ifstream(f).rdbuf();
        if (!all.empty()) all += "\n\n";
        all += text.str();
    }
    std::size_t words = 0;
    std::size_t end = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < all.size() && words <= 5000; ++i) {
        const bool space = all[i] == ' ' || all[i] == '\n';
        if (!space && !in_word && ++words > 5000) break;
        in_word = !space;
        if (in_word) end = i + 1;
    }
    all.resize(end);
    std::ofstream(dir / "sample-5000.txt") << all;
    return all;
}

void BM_ScanText5000Words(benchmark::State& state) {
    Project project("emma");
    const std::string text = sample_5000("emma");
    std::size_t found = 0;
    for (auto _ : state) {
        found = project.call("scan_text", tlw::json{{"text", text}}).size();
    }
    state.counters["mentions"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanText5000Words)->Unit(benchmark::kMillisecond);

void BM_ScanPlain5000Words(benchmark::State& state) {
    Project project("emma");
    const std::string text = sample_5000("emma");
    const auto terms = tlw::scanner::build_terms_filtered(tlw::db::list_entities(project.conn()), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::scanner::scan_plain(text, terms));
    }
    state.counters["terms"] = static_cast<double>(terms.size());
}
BENCHMARK(BM_ScanPlain5000Words)->Unit(benchmark::kMillisecond);

void BM_BuildMatcher(benchmark::State& state) {
    Project project("emma");
    const auto terms = tlw::scanner::build_terms_filtered(tlw::db::list_entities(project.conn()), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::scanner::TermMatcher(terms));
    }
}
BENCHMARK(BM_BuildMatcher)->Unit(benchmark::kMillisecond);

void BM_MatchOnly5000Words(benchmark::State& state) {
    Project project("emma");
    const std::u32string chars = tlw::text_utils::to_chars(sample_5000("emma"));
    const tlw::scanner::TermMatcher matcher(
        tlw::scanner::build_terms_filtered(tlw::db::list_entities(project.conn()), true));
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.mentions(chars));
    }
}
BENCHMARK(BM_MatchOnly5000Words)->Unit(benchmark::kMillisecond);

void BM_ScanAllChaptersCold(benchmark::State& state) {
    Project project("emma");
    for (auto _ : state) {
        state.PauseTiming();
        project.forget_texts();
        state.ResumeTiming();
        benchmark::DoNotOptimize(project.call("scan_all_chapters", tlw::json::object()));
    }
}
BENCHMARK(BM_ScanAllChaptersCold)->Unit(benchmark::kMillisecond);

void BM_ScanAllChaptersWarm(benchmark::State& state) {
    Project project("emma");
    std::uint64_t total = 0;
    project.call("scan_all_chapters", tlw::json::object());
    for (auto _ : state) {
        total = 0;
        for (const auto& c : project.call("scan_all_chapters", tlw::json::object()))
            total += c["total"].get<std::uint64_t>();
    }
    state.counters["mentions"] = static_cast<double>(total);
}
BENCHMARK(BM_ScanAllChaptersWarm)->Unit(benchmark::kMillisecond);

void BM_DecodeAllChapters(benchmark::State& state) {
    Project project("emma");
    const auto chapters = tlw::db::list_chapters(project.conn());
    for (auto _ : state) {
        for (const auto& c : chapters) benchmark::DoNotOptimize(tlw::scanner::chapter_plain_text(c));
    }
}
BENCHMARK(BM_DecodeAllChapters)->Unit(benchmark::kMillisecond);

}  // namespace
