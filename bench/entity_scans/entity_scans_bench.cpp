// The entity commands on the Emma project of the corpus (../scanner/corpus_projects.hpp): 55
// chapters, about 157,000 words, a story bible of 500 entities with 1,500 names and aliases.
//
// find_references of the most-mentioned entity, detect_entities, and relationship_search between
// the two most-mentioned entities ("near" within 100 and within 5,000 characters, "without" within
// 500). Each runs warm (every chapter decoded already: the work after decoding, targets 100 ms and
// 200 ms for detect_entities) and cold (the decoded-text cache emptied before each run); the
// decoding alone is scanner_bench's DecodeAllChapters. The counters give the answer's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "corpus_projects.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"

namespace {

using Project = tlw::bench::CorpusSession;

// Entity ids by mention count over the whole book (visible entities), most mentioned first.
std::vector<std::int64_t> most_mentioned(tlw::bench::CorpusSession& project) {
    std::map<std::int64_t, std::uint64_t> totals;
    for (const auto& chapter : project.call("scan_all_chapters", tlw::json::object())) {
        for (const auto& c : chapter["entity_counts"]) totals[c["entity_id"]] += c["count"].get<std::uint64_t>();
    }
    std::vector<std::pair<std::uint64_t, std::int64_t>> ranked;
    for (const auto& [id, n] : totals) ranked.emplace_back(n, id);
    std::sort(ranked.rbegin(), ranked.rend());
    std::vector<std::int64_t> out;
    for (const auto& r : ranked) out.push_back(r.second);
    return out;
}

void run(benchmark::State& state, bool cold, std::string_view command, const tlw::json& args) {
    Project project("emma");
    project.call(command, args);  // warms the text cache
    tlw::json answer;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            project.forget_texts();
            state.ResumeTiming();
        }
        answer = project.call(command, args);
    }
    state.counters["answer_kB"] = static_cast<double>(answer.dump().size()) / 1000.0;
    state.counters["items"] = static_cast<double>(answer.is_array() ? answer.size() : answer.value("total", 0));
}

tlw::json references_args() {
    Project project("emma");
    return tlw::json{{"entityId", most_mentioned(project).at(0)}};
}

tlw::json relationship_args(const char* type, std::uint64_t distance) {
    Project project("emma");
    const auto ids = most_mentioned(project);
    return tlw::json{
        {"entityAId", ids.at(0)}, {"entityBId", ids.at(1)}, {"searchType", type}, {"maxDistance", distance}};
}

void BM_FindReferences(benchmark::State& state) { run(state, state.range(0), "find_references", references_args()); }
BENCHMARK(BM_FindReferences)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DetectEntities(benchmark::State& state) {
    run(state, state.range(0), "detect_entities", tlw::json{{"minCount", 3u}});
}
BENCHMARK(BM_DetectEntities)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NearWithin100(benchmark::State& state) {
    run(state, state.range(0), "relationship_search", relationship_args("near", 100));
}
BENCHMARK(BM_NearWithin100)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NearWithin5000(benchmark::State& state) {
    run(state, state.range(0), "relationship_search", relationship_args("near", 5000));
}
BENCHMARK(BM_NearWithin5000)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WithoutWithin500(benchmark::State& state) {
    run(state, state.range(0), "relationship_search", relationship_args("without", 500));
}
BENCHMARK(BM_WithoutWithin500)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
