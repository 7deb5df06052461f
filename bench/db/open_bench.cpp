// Opening a project through the real command: a project of 60 chapters, 20,000 writing-activity rows
// and 50 MB of images, warm (the file is in the page cache after the first round). A second shape
// adds three versions to every chapter.
#include <benchmark/benchmark.h>

#include "lib/dispatcher.hpp"
#include "project_builder.hpp"

namespace {

using tlw::db::bench::Shape;

void run_open(benchmark::State& state, const std::string& path) {
    tlw::OwnedStates owned;
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    auto states = owned.registry();
    tlw::Payload payload;
    payload.value = tlw::json::object({{"filepath", path}});
    for (auto _ : state) {
        auto out = tlw::dispatch(registry, states, "open_project", payload);
        if (out.kind != tlw::Outcome::Kind::Ok) {
            state.SkipWithError(out.error.c_str());
            return;
        }
    }
}

void BM_OpenProject(benchmark::State& state) {
    run_open(state, tlw::db::bench::project("open-60ch-20k-50mb", Shape{}));
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

void BM_OpenProjectWithVersions(benchmark::State& state) {
    Shape shape;
    shape.versions_per_chapter = 3;
    run_open(state, tlw::db::bench::project("open-60ch-3v-20k-50mb", shape));
}
BENCHMARK(BM_OpenProjectWithVersions)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

// Version numbers lie after the document in a row, so an open that read them would walk through
// every version's document: 200 chapters of a real chapter's size, each with three versions as large.
void BM_OpenProject200ChaptersWith600Versions(benchmark::State& state) {
    Shape shape;
    shape.chapters = 200;
    shape.versions_per_chapter = 3;
    shape.chapter_bytes = 175'000;
    shape.version_bytes = 175'000;
    shape.activity_rows = 0;
    shape.images = 0;
    run_open(state, tlw::db::bench::project("open-200ch-600v", shape));
}
BENCHMARK(BM_OpenProject200ChaptersWith600Versions)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

}  // namespace
