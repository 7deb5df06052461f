// Decoding plus plain-text extraction of chapter documents written by yjs and Tiptap
// (scripts/gen-fixtures.sh). The same documents are timed on the JavaScript side by
// bench/ydoc/yjs_bench.mjs, so the two figures compare like for like.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ydoc/ydoc.hpp"

namespace {

// The TLW_SOURCE_DIR variable wins over the path compiled in as TLW_DEFAULT_SOURCE_DIR, so the
// same binary can be pointed at another checkout without a rebuild.
std::filesystem::path fixture_dir() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    std::filesystem::path dir = source ? source : TLW_DEFAULT_SOURCE_DIR;
    return dir / "tests" / "fixtures" / "ydoc" / "out";
}

// A missing fixture ends the whole process with status 1, so no benchmark goes on to time an empty
// document.
std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing %s: run scripts/gen-fixtures.sh\n", path.c_str());
        std::exit(1);
    }
    // Stream buffer iterators copy the bytes unformatted; formatted extraction would skip bytes
    // that look like white space and corrupt the document.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths below fixture_dir() without their .bin ending. The benchmark argument is an index into
// this array.
const char* const kDocuments[] = {
    "schema_everything",        "history_long",          "history_single_nogc",  "concurrent_many",
    "same_spot_twelve_clients", "manuscript/chapter_00", "manuscript/chapter_01"};

// The file is read before the loop, so disk time stays out of the figure; decoding, extraction and
// the release of both results are timed.
void BM_DecodeAndText(benchmark::State& state) {
    const std::string name = kDocuments[state.range(0)];
    const auto bytes = read_bytes(fixture_dir() / (name + ".bin"));
    size_t chars = 0;
    for (auto _ : state) {
        tlw::ydoc::Doc doc = tlw::ydoc::load_doc(bytes);
        std::string text = tlw::ydoc::extract_text_with_breaks(doc);
        chars = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(name + " (" + std::to_string(bytes.size()) + " bytes, " + std::to_string(chars) + " text bytes)");
    // Throughput is measured on the encoded input, not on the text that comes out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
// DenseRange includes both ends, hence the minus one: seven names give arguments 0 to 6.
BENCHMARK(BM_DecodeAndText)->DenseRange(0, std::size(kDocuments) - 1)->Unit(benchmark::kMicrosecond);

// One iteration is a pass over all 60 chapters, which are held in memory beforehand. Each document
// is freed before the next one is decoded.
void BM_Manuscript60Chapters(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> chapters;
    size_t total = 0;
    for (int k = 0; k < 60; ++k) {
        char name[40];
        // Numbers are padded to two digits, so 7 becomes chapter_07.bin.
        std::snprintf(name, sizeof name, "manuscript/chapter_%02d.bin", k);
        chapters.push_back(read_bytes(fixture_dir() / name));
        total += chapters.back().size();
    }
    uint64_t words = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the words of one manuscript rather than a sum
        // over iterations.
        words = 0;
        for (const auto& bytes : chapters) {
            tlw::ydoc::Doc doc = tlw::ydoc::load_doc(bytes);
            words += tlw::ydoc::count_words_in_text(tlw::ydoc::extract_text_with_breaks(doc));
        }
        benchmark::DoNotOptimize(words);
    }
    state.counters["words"] = static_cast<double>(words);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_Manuscript60Chapters)->Unit(benchmark::kMillisecond);

// The same pass without the word count; set against BM_Manuscript60Chapters it shows what
// count_words_in_text adds.
void BM_Manuscript60ChaptersTextOnly(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> chapters;
    for (int k = 0; k < 60; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "manuscript/chapter_%02d.bin", k);
        chapters.push_back(read_bytes(fixture_dir() / name));
    }
    for (auto _ : state) {
        size_t chars = 0;
        for (const auto& bytes : chapters)
            chars += tlw::ydoc::extract_text_with_breaks(tlw::ydoc::load_doc(bytes)).size();
        // The sum depends on each chapter's text, so handing it over keeps the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_Manuscript60ChaptersTextOnly)->Unit(benchmark::kMillisecond);

// The chapter readers' share of the time flow page: decoding and cutting every chapter into time
// sections (the baseline of get_all_time_sections in bench/story).
void BM_Manuscript60ChaptersSections(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> chapters;
    for (int k = 0; k < 60; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "manuscript/chapter_%02d.bin", k);
        chapters.push_back(read_bytes(fixture_dir() / name));
    }
    for (auto _ : state) {
        // Summed over the chapters of one pass, only to keep the results in use.
        size_t sections = 0;
        for (const auto& bytes : chapters)
            sections += tlw::ydoc::extract_time_sections(tlw::ydoc::load_doc(bytes)).size();
        benchmark::DoNotOptimize(sections);
    }
}
BENCHMARK(BM_Manuscript60ChaptersSections)->Unit(benchmark::kMillisecond);

}  // namespace
