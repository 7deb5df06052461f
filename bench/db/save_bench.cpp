// Saving a 536 KiB chapter as the page sends it: the request's argument text (the document as an
// array of numbers) parsed, decoded to bytes and written through the real command, commit included.
// The first round is reported on its own, since a cold request used to cost several warm ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "base/json_io.hpp"
#include "lib/dispatcher.hpp"
#include "project_builder.hpp"

namespace {

std::string save_request_args(std::int64_t id, std::size_t size) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return "{\"id\":" + std::to_string(id) + ",\"content\":" + tlw::to_json_text(tlw::bytes_value(std::move(bytes))) +
           "}";
}

void BM_SaveChapterFromRequestText(benchmark::State& state) {
    tlw::db::bench::Shape shape;
    shape.images = 0;
    shape.activity_rows = 0;
    const std::string path = tlw::db::bench::project("save-60ch", shape);
    tlw::OwnedStates owned;
    tlw::CommandRegistry registry;
    tlw::register_all_commands(registry);
    auto states = owned.registry();
    tlw::Payload open;
    open.value = tlw::json::object({{"filepath", path}});
    if (tlw::dispatch(registry, states, "open_project", open).kind != tlw::Outcome::Kind::Ok) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string args = save_request_args(1, 536 * 1024);
    static double first_ms = -1;  // the first round of the process, cold
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tlw::Payload payload;
        payload.value = tlw::parse_json(args);
        auto out = tlw::dispatch(registry, states, "update_chapter_content", payload);
        if (out.kind != tlw::Outcome::Kind::Ok) {
            state.SkipWithError(out.error.c_str());
            return;
        }
        if (first_ms < 0)
            first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["first_ms"] = first_ms;
}
BENCHMARK(BM_SaveChapterFromRequestText)->Unit(benchmark::kMillisecond);

}  // namespace
