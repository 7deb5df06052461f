// The word-level analyses through the dispatcher on the corpus projects (corpus_projects.hpp), each of
// the six novels, warm (every chapter's text in the open project's cache): word frequency with the
// defaults and with window 500 and minimum 3, weak words, adverbs and similar phrasing (targets on
// Emma: 200 ms, 500 ms, 200 ms, 200 ms and 1 s).
//
// Similar phrasing also reports its candidates, evaluated pairs, pairs run through the scoring and
// kept pairs, the growth of the process's peak resident memory over its first run, and the process's
// peak over everything (project built and opened included), a bound on the command's own (target on
// Emma: at most 200 MB).
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <array>

#include "analysis/analysis.hpp"
#include "corpus_projects.hpp"

namespace {

constexpr std::array<const char*, 6> kNovels = {"emma",       "mansfield-park",      "northanger-abbey",
                                                "persuasion", "pride-and-prejudice", "sense-and-sensibility"};

struct Case {
    const char* label;
    const char* command;
    const char* args;
};

constexpr std::array<Case, 5> kCases = {{
    {"word_frequency", "word_frequency", R"({"minLength": 4, "minCount": 2, "windowSize": null})"},
    {"word_frequency window 500 min 3", "word_frequency", R"({"minLength": 4, "minCount": 3, "windowSize": 500})"},
    {"weak_word_analysis", "weak_word_analysis", "{}"},
    {"adverb_analysis", "adverb_analysis", "{}"},
    {"find_similar_phrases", "find_similar_phrases", R"({"minWords": 5, "minSimilarity": 0.6})"},
}};

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_WordAnalysis(benchmark::State& state) {
    const std::string novel = kNovels[static_cast<std::size_t>(state.range(0))];
    const Case& c = kCases[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(novel + " " + c.label);
    tlw::bench::CorpusSession project(novel);
    const tlw::json args = tlw::json::parse(c.args);
    project.texts();  // the texts decoded and held, so the first run is warm too
    const double before = peak_rss_mb();
    const std::size_t bytes = project.call(c.command, args).dump().size();
    const double growth = peak_rss_mb() - before;
    for (auto _ : state) benchmark::DoNotOptimize(project.call(c.command, args));
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    if (std::string_view(c.command) == "find_similar_phrases") {
        tlw::analysis::SimilarStats stats;
        tlw::analysis::find_similar_phrases(project.texts(), 5, 0.6, &stats);
        state.counters["candidates"] = static_cast<double>(stats.candidates);
        state.counters["evaluated_pairs"] = static_cast<double>(stats.evaluated_pairs);
        state.counters["scored_pairs"] = static_cast<double>(stats.scored_pairs);
        state.counters["kept_pairs"] = static_cast<double>(stats.kept_pairs);
        state.counters["peak_growth_mb"] = growth;
        state.counters["process_peak_mb"] = peak_rss_mb();
    }
}

// The analysis module's function alone on the same texts, without the dispatcher and the answer's
// JSON: the difference to BM_WordAnalysis is the JSON's share.
void BM_WordAnalysisRecords(benchmark::State& state) {
    const std::string novel = kNovels[static_cast<std::size_t>(state.range(0))];
    const Case& c = kCases[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(novel + " " + c.label + " (records only)");
    tlw::bench::CorpusSession project(novel);
    const std::vector<tlw::db::ChapterText> texts = project.texts();
    const tlw::json args = tlw::json::parse(c.args);
    for (auto _ : state) {
        switch (state.range(1)) {
            case 0:
            case 1: {
                tlw::analysis::WordFrequencyOptions options;
                options.min_count = args["minCount"].get<std::uint64_t>();
                if (!args["windowSize"].is_null()) options.window_size = args["windowSize"].get<std::uint64_t>();
                benchmark::DoNotOptimize(tlw::analysis::word_frequency(texts, options));
                break;
            }
            case 2: benchmark::DoNotOptimize(tlw::analysis::weak_word_analysis(texts)); break;
            case 3: benchmark::DoNotOptimize(tlw::analysis::adverb_analysis(texts)); break;
            default: benchmark::DoNotOptimize(tlw::analysis::find_similar_phrases(texts, 5, 0.6)); break;
        }
    }
}

BENCHMARK(BM_WordAnalysisRecords)->ArgsProduct({{0}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordAnalysis)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

}  // namespace
