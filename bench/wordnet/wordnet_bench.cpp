// The thesaurus at working size:
// - "FirstLookup": the first get_synonyms of a process, the build of the model included, each run in
//   a forked child so that nothing of the model and none of the embedded pages it touched is there
//   yet (counters: the child's processor time, which a loaded machine
//   disturbs less than the wall time; the resident memory the child gained, in MB: anonymous, the model; file, the
//   embedded pages read);
// - "ContextLookup/WORD": a warm lookup of the words with the most senses with a 40-word sentence
//   around them, beside "Wn/WORD": `wn WORD -over` reading the carried files (process start
//   included; WNSEARCHDIR is set to src/data/wordnet of TLW_SOURCE_DIR or the working folder).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "synonyms/synonyms.hpp"

namespace {

using namespace tlw;

const char* const kWords[] = {"set", "run", "break", "take", "cut", "go"};

// Resident kB of the process: anonymous memory (the model) and file pages (the embedded texts read).
struct Resident {
    double anon_kb = 0, file_kb = 0;
};

Resident resident() {
    std::ifstream status("/proc/self/status");
    Resident r;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("RssAnon:")) r.anon_kb = std::stod(line.substr(8));
        if (line.starts_with("RssFile:")) r.file_kb = std::stod(line.substr(8));
    }
    return r;
}

void FirstLookup(benchmark::State& state) {
    double anon_mb = 0, file_mb = 0, cpu_ms = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) state.SkipWithError("pipe");
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const Resident before = resident();
            const auto start = std::chrono::steady_clock::now();
            const std::clock_t cpu_start = std::clock();
            OnceSlot<wordnet::WordNet> slot;
            const synonyms::SynonymResult result = synonyms::get_synonyms(slot, "happy", std::nullopt);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
            const Resident after = resident();
            const double out[4] = {seconds, (after.anon_kb - before.anon_kb) / 1024,
                                   (after.file_kb - before.file_kb) / 1024, cpu_ms};
            if (write(fds[1], out, sizeof out) != sizeof out || !result.found) _exit(1);
            _exit(0);
        }
        close(fds[1]);
        double in[4] = {0, 0, 0, 0};
        const bool read_all = read(fds[0], in, sizeof in) == sizeof in;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!read_all || status != 0) state.SkipWithError("child failed");
        state.SetIterationTime(in[0]);
        anon_mb += in[1];
        file_mb += in[2];
        cpu_ms += in[3];
    }
    state.counters["cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["added_anon_MB"] = anon_mb / static_cast<double>(state.iterations());
    state.counters["added_file_MB"] = file_mb / static_cast<double>(state.iterations());
}
BENCHMARK(FirstLookup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

std::string sentence_for(const std::string& word) {
    // 40 words, the word among them.
    return "After the long winter the crew had to " + word +
           " the sails while the captain watched the harbour lights and the old pilot counted "
           "the barrels of salt fish stacked beside the mast before the evening tide turned toward "
           "the sea";
}

void ContextLookup(benchmark::State& state) {
    static OnceSlot<wordnet::WordNet> slot;
    const std::string word = kWords[state.range(0)];
    const std::string sentence = sentence_for(word);
    state.SetLabel(word);
    synonyms::database(slot);
    bool reranked = false;
    for (auto _ : state) {
        const synonyms::SynonymResult result = synonyms::get_synonyms(slot, word, sentence);
        reranked = result.reranked;
        benchmark::DoNotOptimize(result);
    }
    state.counters["reranked"] = reranked;
}
BENCHMARK(ContextLookup)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void Wn(benchmark::State& state) {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    setenv("WNSEARCHDIR", (std::string(source ? source : ".") + "/src/data/wordnet").c_str(), 1);
    const std::string word = kWords[state.range(0)];
    state.SetLabel(word);
    const std::string command = "wn " + word + " -over >/dev/null 2>&1";
    for (auto _ : state) {
        // `wn` exits with the number of senses it found.
        if (std::system(command.c_str()) == -1) state.SkipWithError("wn failed");
    }
}
BENCHMARK(Wn)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
