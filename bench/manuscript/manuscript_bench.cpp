// The chapter save and the whole-book word count through the dispatcher, on a project file on disk.
//
// Save: the editor's whole document, a 300 KiB yjs update of novel prose (out/manuscript-bench/
// large_chapter.bin), stored with update_chapter_content. Saves alternate between that document and
// the next autosave's (one more sentence typed), which differ in nearly every byte, so every save
// rewrites the document's pages as a real one does. It is timed three ways: as the page's
// request arrives in the headless runner (JSON text of numbers parsed, then dispatched) and
// dispatched from already decoded arguments, each with and without the connection's disk flush
// (PRAGMA synchronous = OFF). Without the flush is the command's own cost; the difference is the
// flush. No backup is due during the runs.
//
// Word counts: get_all_chapter_word_counts over the 60 chapters of the benchmark manuscript
// (out/manuscript/chapter_NN.bin, about 150,000 words), with the decoded texts cached and without.
//
// Fixtures: scripts/gen-fixtures.sh.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/backup.hpp"
#include "db/settings.hpp"
#include "lib/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;

fs::path fixtures() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    return fs::path(source ? source : TLW_DEFAULT_SOURCE_DIR) / "tests" / "fixtures" / "ydoc" / "out";
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing fixture %s (run scripts/gen-fixtures.sh)\n", path.c_str());
        std::exit(1);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An open project in a fresh folder of the temporary directory, with the real commands registered.
class Project {
public:
    Project() {
        std::string pattern = (fs::temp_directory_path() / "tlw-manuscript-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        tlw::register_all_commands(registry_);
        call("open_project", tlw::json{{"filepath", (dir_ / "novel.tlw").string()}});
    }
    ~Project() {
        call("close_project", tlw::json::object());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    tlw::json call(std::string_view name, tlw::json args) {
        tlw::Outcome out = tlw::dispatch(registry_, states(), name, tlw::Payload{std::move(args), false});
        if (out.kind != tlw::Outcome::Kind::Ok) {
            std::fprintf(stderr, "%s failed: %s\n", std::string(name).c_str(), out.error.c_str());
            std::exit(1);
        }
        return out.value;
    }
    tlw::db::Connection& conn() { return **owned_.app.db.lock(); }
    const tlw::CommandRegistry& registry() const { return registry_; }
    tlw::States states() { return owned_.registry(); }

    // Records a backup as just made, so no save of the run starts one.
    void hold_backups() { tlw::db::set_last_backup_at(conn(), tlw::db::chrono_now()); }

private:
    fs::path dir_;
    tlw::OwnedStates owned_;
    tlw::CommandRegistry registry_;
};

// The large chapter and its next autosave.
std::array<std::vector<std::uint8_t>, 2> large_chapter_saves() {
    return {read_bytes(fixtures() / "manuscript-bench" / "large_chapter.bin"),
            read_bytes(fixtures() / "manuscript-bench" / "large_chapter_edited.bin")};
}

void save_from_text(benchmark::State& state, bool flush) {
    Project project;
    project.call("add_chapter", tlw::json{{"title", "Chapter 1"}});
    project.hold_backups();
    if (!flush) {
        project.conn().exec("PRAGMA synchronous = OFF");
    }
    auto saves = large_chapter_saves();
    std::array<std::string, 2> texts;
    for (std::size_t i = 0; i < 2; ++i) {
        texts[i] = "{\"id\":1,\"content\":" + tlw::to_json_text(tlw::bytes_value(saves[i])) + "}";
    }
    auto states = project.states();
    std::size_t turn = 0;
    for (auto _ : state) {
        tlw::Outcome out = tlw::dispatch(project.registry(), states, "update_chapter_content",
                                         tlw::Payload{tlw::parse_json(texts[turn++ % 2]), false});
        benchmark::DoNotOptimize(out.kind);
    }
    state.counters["doc_KiB"] = static_cast<double>(saves[0].size()) / 1024.0;
    state.counters["json_KiB"] = static_cast<double>(texts[0].size()) / 1024.0;
}

void BM_SaveLargeChapterFromRequestText(benchmark::State& state) { save_from_text(state, true); }
BENCHMARK(BM_SaveLargeChapterFromRequestText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveLargeChapterFromRequestTextWithoutFlush(benchmark::State& state) { save_from_text(state, false); }
BENCHMARK(BM_SaveLargeChapterFromRequestTextWithoutFlush)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void save_decoded(benchmark::State& state, bool flush) {
    Project project;
    project.call("add_chapter", tlw::json{{"title", "Chapter 1"}});
    project.hold_backups();
    if (!flush) {
        project.conn().exec("PRAGMA synchronous = OFF");
    }
    auto saves = large_chapter_saves();
    std::array<tlw::json, 2> args;
    for (std::size_t i = 0; i < 2; ++i) {
        args[i] = tlw::json{{"id", 1}, {"content", tlw::bytes_value(saves[i])}};
    }
    auto states = project.states();
    std::size_t turn = 0;
    for (auto _ : state) {
        tlw::Outcome out =
            tlw::dispatch(project.registry(), states, "update_chapter_content", tlw::Payload{args[turn++ % 2], false});
        benchmark::DoNotOptimize(out.kind);
    }
    state.counters["doc_KiB"] = static_cast<double>(saves[0].size()) / 1024.0;
}

void BM_SaveLargeChapter(benchmark::State& state) { save_decoded(state, true); }
BENCHMARK(BM_SaveLargeChapter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveLargeChapterWithoutFlush(benchmark::State& state) { save_decoded(state, false); }
BENCHMARK(BM_SaveLargeChapterWithoutFlush)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void all_chapter_word_counts(benchmark::State& state, bool cold) {
    Project project;
    {
        tlw::db::Transaction tx(project.conn());
        for (int i = 0; i < 60; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "chapter_%02d.bin", i);
            tlw::db::execute(project.conn(),
                             "INSERT INTO chapters (title, content, sort_order, book_id) VALUES (?1, ?2, ?3, 1)",
                             std::string(name), read_bytes(fixtures() / "manuscript" / name), std::int64_t{i});
        }
        tx.commit();
    }
    std::uint64_t words = 0;
    for (const auto& pair : project.call("get_all_chapter_word_counts", tlw::json::object())) {
        words += pair[1].get<std::uint64_t>();
    }
    auto states = project.states();
    for (auto _ : state) {
        if (cold) states.app->texts.lock()->clear();
        tlw::Outcome out = tlw::dispatch(project.registry(), states, "get_all_chapter_word_counts",
                                         tlw::Payload{tlw::json::object(), false});
        benchmark::DoNotOptimize(out.value);
    }
    state.counters["chapters"] = 60;
    state.counters["words"] = static_cast<double>(words);
}
// Warm: every text is in the open project's cache; cold: the cache is emptied before each call.
void BM_AllChapterWordCounts(benchmark::State& state) { all_chapter_word_counts(state, false); }
BENCHMARK(BM_AllChapterWordCounts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AllChapterWordCountsCold(benchmark::State& state) { all_chapter_word_counts(state, true); }
BENCHMARK(BM_AllChapterWordCountsCold)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
