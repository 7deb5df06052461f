// Byte arrays across the command boundary: decoding a 1 MiB array of numbers into a command's
// argument, and writing a 6 MB byte answer as JSON text, with the peak heap the writing takes.
// The counting allocator below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "lib/dispatcher.hpp"

namespace {

std::atomic<long long> live_bytes{0};
// Highest live_bytes seen since the last reset; a benchmark lowers it to the current level before
// measuring.
std::atomic<long long> peak_bytes{0};

}  // namespace

// Each block carries a 16-byte header in front holding its requested size, so delete can subtract
// exactly what new added. Only requested bytes count, not the header.
void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(p) = n;
    long long now = live_bytes += static_cast<long long>(n);
    long long peak = peak_bytes.load();
    // A failed exchange reloads peak, so the loop ends once this thread stores its value or
    // another has recorded one at least as high.
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
    // Skipping 16 bytes rather than sizeof(size_t) keeps the 16-byte alignment malloc gives on
    // 64-bit platforms.
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (p) {
        char* base = static_cast<char*>(p) - 16;
        live_bytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
        std::free(base);
    }
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The fixed seed gives the same bytes on every run. Spread over 0 to 255, they average 658 / 256 =
// 2.57 digits each as JSON numbers.
std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) {
        b = static_cast<std::uint8_t>(rng());
    }
    return v;
}

void BM_DecodeOneMiBByteArgument(benchmark::State& state) {
    std::string text = "{\"cmd\":\"update_chapter_content\",\"args\":{\"id\":1,\"content\":" +
                       tlw::to_json_text(tlw::bytes_value(random_bytes(1 << 20))) + "}}";
    const tlw::CommandSpec* spec = tlw::find_command_spec("update_chapter_content");
    for (auto _ : state) {
        // Parsing is timed along with the decoding.
        tlw::json request = tlw::parse_json(text);
        tlw::Payload payload{request["args"], false};
        tlw::json content = tlw::decode_argument(*spec, spec->args[1], payload);
        benchmark::DoNotOptimize(content.get_binary().data());
    }
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_DecodeOneMiBByteArgument)->Unit(benchmark::kMillisecond);

void BM_EncodeSixMBAnswer(benchmark::State& state) {
    tlw::json answer = tlw::bytes_value(random_bytes(6'000'000));
    long long peak_over_base = 0;
    std::size_t out_size = 0;
    for (auto _ : state) {
        long long base = live_bytes.load();
        // Starting from the current level leaves the answer's own 6 MB out of the figure.
        peak_bytes = base;
        std::string line = "{\"ok\":";
        tlw::append_json_text(line, answer);
        line += "}";
        out_size = line.size();
        peak_over_base = std::max(peak_over_base, peak_bytes.load() - base);
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["out_MB"] = static_cast<double>(out_size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak_over_base) / 1e6;
    // Growth shows here: a string moving from a 10 MB to a 20 MB buffer holds 30 MB during the
    // copy.
    state.counters["peak_over_out"] = static_cast<double>(peak_over_base) / static_cast<double>(out_size);
}
BENCHMARK(BM_EncodeSixMBAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
