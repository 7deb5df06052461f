// The palette store at full size: the start-up rebuild of a built-in palette of 3,770 rows (a table
// generated to the built-in palette's counts: 96 groups, 264 sections, 3,409 phrases of about 100
// characters), copying that palette, and both searches over 2,000 active groups holding 100,000
// words. Files live in a folder under the system's temporary directory (TMPDIR), so a commit pays
// that file system's sync. "EntryStatementAlone" runs the entry search's statement with nothing
// around it, the reference the command is compared with.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/connection.hpp"
#include "palettes/palette_db.hpp"
#include "palettes/search.hpp"
#include "palettes/store.hpp"

namespace {

using namespace tlw;

std::string folder() {
    // The folder is made on the first call and shared by every store of this process. mkdtemp
    // writes the final name over the X's, so it needs a string of its own to change.
    static std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tlw-palettes-bench-XXXXXX").string();
        return std::string(::mkdtemp(tmpl.data()));
    }();
    return dir;
}

// The number and the group stand first so that the cut to 103 characters leaves them whole: each
// pair gives a different text, and the filler only brings it to length.
std::string phrase(int group, int n) {
    std::string p = "phrase " + std::to_string(n) + " of group " + std::to_string(group) + ", ";
    while (p.size() < 103) p += "the slow turn of a head ";
    p.resize(103);
    return p;
}

// The built-in palette's shape: per-section totals 1,038 / 710 / 718 / 687 over 66 groups, then
// 79, 87 and 90 phrases in three unsectioned groups and 27 empty ones.
palettes::StarterPalette full_size() {
    palettes::StarterPalette p;
    p.name = "Zud Edodov'o Zivirir";
    p.description = "A comprehensive reference for emotion beats, sensory details, movement, setting, and dialogue";
    const int totals[4] = {1038, 710, 718, 687};
    for (int g = 0; g < 66; ++g) {
        palettes::StarterGroup group;
        group.name = "Emotion " + std::to_string(g);
        group.sectioned = true;
        group.description = "A description of the emotion of this group, long enough to be realistic";
        for (int s = 0; s < 4; ++s) {
            palettes::StarterSection section{palettes::kEmotionSections[s], {}};
            // The remainder goes to the first groups, one phrase each, so the counts add up to the
            // total exactly. 1,038 over 66 groups is 15 each with 48 left over: groups 0 to 47 get
            // 16, the others 15.
            int count = totals[s] / 66 + (g < totals[s] % 66 ? 1 : 0);
            // The four sections number their phrases from 0, 100, 200 and 300. None has more than
            // 16, so no text comes twice in a group.
            for (int i = 0; i < count; ++i) section.phrases.push_back(phrase(g, s * 100 + i));
            group.sections.push_back(std::move(section));
        }
        p.groups.push_back(std::move(group));
    }
    const int plain[3] = {79, 87, 90};
    for (int g = 0; g < 30; ++g) {
        palettes::StarterGroup group;
        group.name = "Senses " + std::to_string(g);
        // Testing g < 3 first keeps plain[g] inside its three values; groups 3 to 29 stay empty.
        // The numbers go on from 66 so that these texts differ from those of the sectioned groups.
        for (int i = 0; g < 3 && i < plain[g]; ++i) group.phrases.push_back(phrase(66 + g, i));
        p.groups.push_back(std::move(group));
    }
    return p;
}

db::Connection fresh_store(const std::string& name) {
    std::string path = folder() + "/" + name;
    // The library may call a benchmark's function several times while it settles the number of
    // iterations, so a file of an earlier call can be here. With no file, remove just returns
    // false.
    std::filesystem::remove(path);
    db::Connection conn = palettes::init_palette_db(path);
    palettes::rebuild_builtin_palette(conn, full_size());
    return conn;
}

void Rebuild(benchmark::State& state) {
    db::Connection conn = fresh_store("rebuild.db");
    const auto content = full_size();
    for (auto _ : state) {
        // fresh_store has already stored the palette, so even the first timed run meets a store
        // that holds it.
        palettes::rebuild_builtin_palette(conn, content);
    }
    // Counted after the last run: a figure that grows with the number of iterations would mean
    // that rebuilds add rows instead of replacing them.
    state.counters["entries"] = static_cast<double>(db::query_int64(conn, "SELECT COUNT(*) FROM word_entries"));
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);

void CopyBuiltIn(benchmark::State& state) {
    db::Connection conn = fresh_store("copy.db");
    const std::int64_t source = db::query_int64(conn, "SELECT id FROM palettes WHERE is_system = 1");
    for (auto _ : state) {
        auto copy = palettes::copy_palette(conn, source, "Copy");
        // The copy is deleted off the clock, and in each run, so that every copy starts from a
        // store of the same size.
        state.PauseTiming();
        palettes::delete_palette(conn, copy.id);
        state.ResumeTiming();
    }
}
BENCHMARK(CopyBuiltIn)->Unit(benchmark::kMillisecond);

// 2,000 groups of 50 words each in one active user palette, beside the built-in palette.
db::Connection large_store() {
    db::Connection conn = fresh_store("search.db");
    const char* vocabulary[] = {"anger",   "quiet",   "shadow", "river", "glass",  "laughter", "ember",  "stone",
                                "whisper", "thunder", "velvet", "frost", "hollow", "lantern",  "marrow", "copper"};
    // One transaction holds the 102,000 inserts below, so they share a single commit instead of
    // paying for one each.
    db::Transaction tx(conn);
    auto palette = palettes::create_palette(conn, "Large", std::nullopt);
    db::Statement group(conn,
                        "INSERT INTO word_groups (palette_id, name, description, sort_order) VALUES (?1, ?2, ?3, ?4)");
    db::Statement word(conn, "INSERT INTO word_entries (group_id, word, sort_order) VALUES (?1, ?2, ?3)");
    for (int g = 0; g < 2000; ++g) {
        // Each vocabulary word ends the names of 125 groups. As 7 and 16 share no factor, the
        // descriptions also run through all 16 words: group 1 is named with "quiet" and described
        // with "stone".
        group.bind_all(palette.id, "Group " + std::to_string(g) + " " + vocabulary[g % 16],
                       std::optional<std::string>("About " + std::string(vocabulary[(g * 7) % 16])), g);
        group.run();
        // SQLite refuses new values for a statement that has been stepped and not reset.
        group.reset();
        // Read before the words go in, as each of their inserts changes the last row id.
        const std::int64_t id = conn.last_insert_rowid();
        for (int w = 0; w < 50; ++w) {
            // The pairs repeat after 16 steps of w, so the number at the end keeps a group's 50
            // entries distinct. Group 1 begins with "quiet and river 0".
            word.bind_all(id,
                          std::string(vocabulary[(g + w) % 16]) + " and " + vocabulary[(g * 3 + w) % 16] + " " +
                              std::to_string(w),
                          w);
            word.run();
            word.reset();
        }
    }
    tx.commit();
    return conn;
}

db::Connection& large() {
    // Built on the first call, which the benchmarks make before their timed loops, and kept for
    // all later ones.
    static db::Connection conn = large_store();
    return conn;
}

void BothSearches(benchmark::State& state, const std::string& query) {
    db::Connection& conn = large();
    std::size_t groups = 0, hits = 0;
    for (auto _ : state) {
        groups = palettes::search_word_groups(conn, query).size();
        hits = palettes::search_palette_entries(conn, query).size();
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BothSearches, word_in_names, std::string("anger"))->Unit(benchmark::kMillisecond);
// In group names and descriptions "marrow" is the last word, so with "and" after it the query can
// match only entries.
BENCHMARK_CAPTURE(BothSearches, words_only, std::string("marrow and"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BothSearches, nowhere, std::string("zzz"))->Unit(benchmark::kMillisecond);

void EntrySearch(benchmark::State& state, const std::string& query) {
    db::Connection& conn = large();
    for (auto _ : state) {
        benchmark::DoNotOptimize(palettes::search_palette_entries(conn, query));
    }
}
BENCHMARK_CAPTURE(EntrySearch, nowhere, std::string("zzz"))->Unit(benchmark::kMillisecond);

void EntryStatementAlone(benchmark::State& state, const std::string& pattern) {
    db::Connection& conn = large();
    for (auto _ : state) {
        // Prepared inside the loop, so the cost of preparing the statement is part of the figure.
        db::Statement st(conn, palettes::kEntrySearchSql);
        // The pattern brings its own % signs because it goes straight into the statement.
        st.bind(1, pattern);
        while (st.step()) {
        }
    }
}
BENCHMARK_CAPTURE(EntryStatementAlone, nowhere, std::string("%zzz%"))->Unit(benchmark::kMillisecond);

}  // namespace
