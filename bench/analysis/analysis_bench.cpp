// The analyses through the dispatcher on the corpus projects (corpus_projects.hpp): each of the six
// novels, the chapter, pacing, paragraph and readability analyses and the heat map of 20 entities
// (targets on Emma: at most 200 ms each, 300 ms for the heat map).
//
// Warm: every chapter's text already in the open project's cache, so the figure is the analysis;
// cold: the cache emptied before each run, so the difference is the decoding's share. The answer's
// size in bytes of JSON is reported beside each. readability_reference_bench.py times the Python
// reference of the readability rules on the same texts.
#include <benchmark/benchmark.h>

#include <array>

#include "corpus_projects.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

namespace {

constexpr std::array<const char*, 6> kNovels = {"emma",       "mansfield-park",      "northanger-abbey",
                                                "persuasion", "pride-and-prejudice", "sense-and-sensibility"};
constexpr std::array<const char*, 5> kCommands = {"chapter_analysis", "pacing_analysis", "paragraph_length_analysis",
                                                  "readability_analysis", "generate_heatmap"};

using Project = tlw::bench::CorpusSession;

tlw::json args_of(const std::string& command) {
    if (command != "generate_heatmap") return tlw::json::object();
    tlw::json ids = tlw::json::array();
    for (int id = 1; id <= 20; ++id) ids.push_back(id);
    return tlw::json{{"entityIds", ids}};
}

void run(benchmark::State& state, bool cold) {
    const std::string novel = kNovels[static_cast<std::size_t>(state.range(0))];
    const std::string command = kCommands[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(novel + " " + command);
    Project project(novel);
    const tlw::json args = args_of(command);
    std::size_t bytes = project.call(command, args).dump().size();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            project.forget_texts();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(project.call(command, args));
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_AnalysisWarm(benchmark::State& state) { run(state, false); }
void BM_AnalysisCold(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_AnalysisWarm)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisCold)->ArgsProduct({{0}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

}  // namespace
