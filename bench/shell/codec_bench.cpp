// The bridge's own share of moving bytes: a 5 MiB byte answer encoded for the page, and 5 MiB of
// base64 from the page decoded into a request's payload. The page's share (JSON.parse, base64 to a
// Uint8Array) is measured in the running application by bench-shell.mjs.
#include <benchmark/benchmark.h>

#include "shell/bridge_codec.hpp"

namespace {

constexpr std::size_t kFiveMiB = 5u << 20;

std::vector<std::uint8_t> sample_bytes() {
    std::vector<std::uint8_t> bytes(kFiveMiB);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    return bytes;
}

void BM_EncodeByteAnswer(benchmark::State& state) {
    tlw::json value = {{"name", "chapter"}, {"data", tlw::bytes_value(sample_bytes())}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::shell::encode_reply(value));
    }
}
BENCHMARK(BM_EncodeByteAnswer)->Unit(benchmark::kMillisecond);

void BM_DecodeByteRequest(benchmark::State& state) {
    std::string blob = tlw::base64_encode(sample_bytes());
    std::vector<std::string_view> blobs{blob};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlw::shell::decode_payload(R"({"bytes":null})", R"([["bytes"]])", blobs));
    }
}
BENCHMARK(BM_DecodeByteRequest)->Unit(benchmark::kMillisecond);

}  // namespace
