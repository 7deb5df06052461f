// Spelling at working size, each beside the hunspell command doing the same job on the same bytes
// (the embedded files written to a folder under TMPDIR):
// - building both dictionaries ("BuildBoth"), against the library reading the files from disk and
//   the command loading both (process start included);
// - check_spelling through the dispatcher, warm, with the 1,500 distinct words of a 5,000-word
//   chapter, 500 entities with two aliases each and 2,000 custom words; the command on the same words
//   and the command loading alone, whose difference is its checking time;
// - suggestions for 100 misspellings, one by one (counters: median and worst milliseconds), against
//   `hunspell -a` on the whole list and loading alone.
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/entities.hpp"
#include "db/words.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "spellcheck/spellcheck.hpp"

namespace {

using namespace tlw;

// The folder is made and filled on the first call and then reused, so a benchmark that calls this
// before its loop keeps the writing of the dictionaries out of its timing.
std::string folder() {
    static std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tlw-spell-bench-XXXXXX").string();
        // mkdtemp replaces the X characters inside tmpl itself, so it needs the string's writable
        // buffer.
        std::string made = ::mkdtemp(tmpl.data());
        for (const char* language : {"en_US", "en_GB"}) {
            // The stream is a temporary that closes at the end of the statement, so the file is
            // complete before a reader opens it.
            std::ofstream(made + "/" + language + ".aff", std::ios::binary) << spellcheck::embedded_affix(language);
            std::ofstream(made + "/" + language + ".dic", std::ios::binary) << spellcheck::embedded_words(language);
        }
        return made;
    }();
    return dir;
}

// 1,450 dictionary stems spread over the word list and 50 misspellings: the distinct lower-cased
// words of a chapter.
std::vector<std::string> chapter_words() {
    std::vector<std::string> stems;
    std::string_view list = spellcheck::embedded_words("en_US");
    // Starting at the first line break skips the list's first line, which in a .dic file holds the
    // word count. A last line without a break is read to the end of the list; then at becomes npos
    // and the loop ends.
    for (std::size_t at = list.find('\n'); at != std::string_view::npos;) {
        std::size_t end = list.find('\n', at + 1);
        std::string_view line = list.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
        // Affix flags follow the slash: "walk/DGS" gives "walk". Without a slash, find returns
        // npos and the whole line stays.
        line = line.substr(0, line.find('/'));
        // The lower-case start leaves out capitalised names and numbers. At least three bytes are
        // needed because misspellings() swaps bytes 1 and 2.
        if (line.size() > 2 && line[0] >= 'a' && line[0] <= 'z') stems.emplace_back(line);
        at = end;
    }
    std::vector<std::string> words;
    // With 40,000 stems the step is 27 and the last index 1,449 * 27 = 39,123, so the picks spread
    // over the list and stay inside it. The list must yield at least 1,450 stems: with fewer the
    // step is 0 and the first stem repeats.
    for (std::size_t i = 0; words.size() < 1450; i += stems.size() / 1450) words.push_back(stems[i]);
    for (int i = 0; i < 50; ++i) words.push_back(words[i * 7] + "qx");
    return words;
}

std::vector<std::string> misspellings() {
    std::vector<std::string> words = chapter_words();
    std::vector<std::string> out;
    // The last index is 99 * 13 = 1,287, below the 1,450 stems, so none of the words ending in
    // "qx" is picked.
    for (std::size_t i = 0; out.size() < 100; i += 13) {
        std::string w = words[i];
        std::swap(w[1], w[2]);  // a transposition, the commonest slip
        out.push_back(w);
    }
    return out;
}

// Wall time of a shell command, with the start of the shell and the process included. A non-zero
// exit gives -1, so a counter showing -1 marks a failed command and not a duration.
double command_seconds(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes one word per line into the shared folder, replacing an earlier file of that name. The
// stream closes on return, so the file is complete when the caller passes its path to a command.
std::string write_lines(const std::string& name, const std::vector<std::string>& words, const char* prefix = "") {
    std::string path = folder() + "/" + name;
    std::ofstream out(path);
    for (const auto& w : words) out << prefix << w << '\n';
    return path;
}

void BuildBoth(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(spellcheck::build_embedded());
}
BENCHMARK(BuildBoth)->Unit(benchmark::kMillisecond);

void BuildBothFromFiles(benchmark::State& state) {
    const std::string dir = folder();
    for (auto _ : state) {
        // Both objects live inside the loop, so each iteration also pays for destroying them.
        Hunspell us((dir + "/en_US.aff").c_str(), (dir + "/en_US.dic").c_str());
        Hunspell gb((dir + "/en_GB.aff").c_str(), (dir + "/en_GB.dic").c_str());
        benchmark::DoNotOptimize(us.spell(std::string("the")) && gb.spell(std::string("the")));
    }
}
BENCHMARK(BuildBothFromFiles)->Unit(benchmark::kMillisecond);

void HunspellCommandLoadsBoth(benchmark::State& state) {
    const std::string dir = folder();
    for (auto _ : state) {
        for (const char* language : {"en_US", "en_GB"}) {
            // With empty input, -l has no words to check, which leaves process start and
            // dictionary loading. The -d path has no extension because hunspell adds .aff and .dic
            // itself.
            std::system(("hunspell -d " + dir + "/" + language + " -l </dev/null >/dev/null").c_str());
        }
    }
}
BENCHMARK(HunspellCommandLoadsBoth)->Unit(benchmark::kMillisecond);

void CheckSpellingWarm(benchmark::State& state) {
    const std::string path = folder() + "/check.tlw";
    // The library may run this function several times while it settles the iteration count, and
    // the folder outlives each run. Without the removal, a later run would open a project that
    // already holds the entities and words.
    std::filesystem::remove(path);
    OwnedStates owned;
    CommandRegistry registry;
    register_all_commands(registry);
    States states = owned.registry();
    auto call = [&](const char* name, json args) {
        Payload payload;
        payload.value = std::move(args);
        return dispatch(registry, states, name, payload);
    };
    call("open_project", {{"filepath", path}});
    {
        // The block ends before the first check, so the lock is released before a command that
        // takes the same lock is dispatched.
        auto conn = owned.app.db.lock();
        db::Connection& c = **conn;
        // One transaction around both loops saves a commit to disk for each insert.
        c.exec("BEGIN");
        for (int i = 0; i < 500; ++i) {
            const std::string n = std::to_string(i);
            auto id = db::create_entity(c, "Vorlan" + n + " Ashgrove" + n, "character", "", "");
            db::add_alias(c, id, "the Warden of Kest" + n);
            db::add_alias(c, id, "Old V." + n);
        }
        for (int i = 0; i < 2000; ++i) db::add_custom_word(c, "zorbish" + std::to_string(i));
        c.exec("COMMIT");
    }
    json words = chapter_words();
    Outcome first = call("check_spelling", {{"words", words}});  // builds the dictionaries
    // The size of the untimed first answer; 50 of the 1,500 words were given the "qx" ending,
    // which is the figure to hold it against.
    state.counters["misspelt"] = static_cast<double>(first.value.size());
    // The argument is built anew for each call, so copying the 1,500 words into it is part of the
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(call("check_spelling", {{"words", words}}));
}
BENCHMARK(CheckSpellingWarm)->Unit(benchmark::kMillisecond);

void HunspellCommandOnWords(benchmark::State& state) {
    const std::string list = write_lines("words.txt", chapter_words());
    for (auto _ : state) {
        // Each iteration overwrites both counters, so the last one is reported. The benchmark's
        // own time covers the two commands together; the checking time is words_s minus load_s.
        state.counters["words_s"] = command_seconds("hunspell -d " + folder() + "/en_US -l <" + list + " >/dev/null");
        state.counters["load_s"] = command_seconds("hunspell -d " + folder() + "/en_US -l </dev/null >/dev/null");
    }
}
BENCHMARK(HunspellCommandOnWords)->Unit(benchmark::kMillisecond)->Iterations(5);

void Suggestions(benchmark::State& state) {
    auto inner = spellcheck::build_embedded();
    const auto words = misspellings();
    std::vector<double> ms;
    for (auto _ : state) {
        // Only the last pass is kept, so the median and the worst come from 100 samples and not
        // from all passes together.
        ms.clear();
        for (const auto& w : words) {
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(spellcheck::suggestions(inner->us, w));
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    // With 100 samples this is index 50, the upper of the two middle values.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}
BENCHMARK(Suggestions)->Unit(benchmark::kMillisecond)->Iterations(3);

void HunspellCommandSuggestions(benchmark::State& state) {
    // In the -a mode a leading "^" makes hunspell check the rest of the line as text, so that no
    // word is taken for a command.
    const std::string list = write_lines("misspelt.txt", misspellings(), "^");
    for (auto _ : state) {
        state.counters["list_s"] = command_seconds("hunspell -d " + folder() + "/en_US -a <" + list + " >/dev/null");
        state.counters["load_s"] = command_seconds("hunspell -d " + folder() + "/en_US -a </dev/null >/dev/null");
    }
}
BENCHMARK(HunspellCommandSuggestions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
