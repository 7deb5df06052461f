// The text and dialogue searches on Emma's corpus project (corpus_projects.hpp: 55 chapters, about
// 882,000 characters).
//
// Search phase: the pattern over the chapters' plain texts as the command holds them, for each
// query of the table below, with results made (merging on) as text_search makes them, and the
// matching alone. text_search_rg.sh times ripgrep (one thread, hyperfine) on the same text, which
// this benchmark writes to emma-plain.txt in the novel's chapter folder (target: the search phase
// within 3x of ripgrep for literal, whole-word and simple regex queries).
// End to end: text_search and dialogue_search through the dispatcher with every chapter decoded
// already, which is the work beyond decoding (targets: 100 ms for each ordinary query and for the
// dialogue search, 600 ms for "{verb}"), and Find & Replace searches (merging off) for a very common
// word and a single letter, with the size of their answers.
#include <benchmark/benchmark.h>

#include <fstream>

#include "base/json_io.hpp"
#include "corpus_projects.hpp"
#include "db/chapter_texts.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/states.hpp"
#include "scanner/text_search.hpp"

namespace {

using Project = tlw::bench::CorpusSession;

struct Query {
    const char* name;
    const char* query;
    bool case_sensitive, whole_word, regex, fuzzy;
};

// The same queries as text_search_rg.sh, in the same order.
const Query kQueries[] = {
    {"literal_the", "the", false, false, false, false},
    {"literal_Emma_case", "Emma", true, false, false, false},
    {"literal_phrase", "Mr. Knightley", false, false, false, false},
    {"whole_word_the", "the", false, true, false, false},
    {"whole_word_Harriet", "Harriet", false, true, false, false},
    {"regex_walk", "walk(ed|ing|s)?", false, false, true, false},
    {"regex_mr_name", "(Mr|Mrs|Miss)\\. ?[A-Z][a-z]+", true, false, true, false},
    {"fuzzy_hapened", "hapened", false, false, false, true},
    {"tag_verb", "{verb}", false, false, false, false},
    {"tag_she_verb_the", "she {verb} the", false, false, false, false},
    {"tag_adj_hair", "{adj} hair", false, false, false, false},
};

tlw::json args_of(const Query& q, bool merge = true) {
    return tlw::json{{"query", q.query},          {"caseSensitive", q.case_sensitive},
                     {"wholeWord", q.whole_word}, {"useRegex", q.regex},
                     {"fuzzy", q.fuzzy},          {"mergeNearby", merge}};
}

void BM_SearchPhase(benchmark::State& state, const Query& q) {
    Project project("emma");
    const auto texts = project.texts();
    {
        std::ofstream out(tlw::bench::corpus_chapters("emma") / "emma-plain.txt");
        for (std::size_t i = 0; i < texts.size(); ++i) out << (i ? "\n\n" : "") << texts[i].text->text;
    }
    std::uint64_t total = 0;
    for (auto _ : state) {
        auto regex = tlw::scanner::build_search_regex(q.query, q.case_sensitive, q.whole_word, q.regex, q.fuzzy);
        tlw::scanner::TextSearchResponse response;
        for (const auto& [chapter, text] : texts) {
            tlw::scanner::add_chapter_results(response, chapter.id, chapter.title, text->text, regex, true);
        }
        total = response.total_matches;
    }
    state.counters["matches"] = static_cast<double>(total);
}

void BM_MatchOnly(benchmark::State& state, const Query& q) {
    Project project("emma");
    const auto texts = project.texts();
    std::uint64_t total = 0;
    for (auto _ : state) {
        auto regex = tlw::scanner::build_search_regex(q.query, q.case_sensitive, q.whole_word, q.regex, q.fuzzy);
        total = 0;
        for (const auto& t : texts) total += tlw::scanner::search_matches(regex, t.text->text).size();
    }
    state.counters["matches"] = static_cast<double>(total);
}

void BM_TextSearchWarm(benchmark::State& state, const Query& q) {
    Project project("emma");
    project.call("text_search", args_of(q));
    std::uint64_t results = 0;
    for (auto _ : state) results = project.call("text_search", args_of(q))["results"].size();
    state.counters["results"] = static_cast<double>(results);
}

void BM_DialogueSearchWarm(benchmark::State& state, const Query& q) {
    Project project("emma");
    tlw::json args = args_of(q);
    args.erase("mergeNearby");
    project.call("dialogue_search", args);
    std::uint64_t results = 0;
    for (auto _ : state) results = project.call("dialogue_search", args).size();
    state.counters["results"] = static_cast<double>(results);
}

// Find & Replace asks with merging off: one result per match. The answer's size is that of the
// JSON text the page receives.
void BM_FindReplaceWarm(benchmark::State& state, const char* query) {
    Project project("emma");
    const tlw::json args{{"query", query},    {"caseSensitive", false}, {"wholeWord", false},
                         {"useRegex", false}, {"fuzzy", false},         {"mergeNearby", false}};
    const tlw::json first = project.call("text_search", args);
    for (auto _ : state) benchmark::DoNotOptimize(tlw::to_json_text(project.call("text_search", args)));
    state.counters["results"] = static_cast<double>(first["results"].size());
    state.counters["answer_MB"] = static_cast<double>(tlw::to_json_text(first).size()) / 1e6;
}

const int registered = [] {
    for (const Query& q : kQueries) {
        benchmark::RegisterBenchmark((std::string("SearchPhase/") + q.name).c_str(), BM_SearchPhase, q)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Query& q : kQueries) {
        benchmark::RegisterBenchmark((std::string("MatchOnly/") + q.name).c_str(), BM_MatchOnly, q)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Query& q : kQueries) {
        benchmark::RegisterBenchmark((std::string("TextSearchWarm/") + q.name).c_str(), BM_TextSearchWarm, q)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Query& q : {kQueries[0], kQueries[3], kQueries[5], kQueries[10]}) {
        benchmark::RegisterBenchmark((std::string("DialogueSearchWarm/") + q.name).c_str(), BM_DialogueSearchWarm, q)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("FindReplaceWarm/the", BM_FindReplaceWarm, "the")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FindReplaceWarm/e", BM_FindReplaceWarm, "e")->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace
