// parse_import_file on novel-length manuscripts (bench/import/make-inputs.py makes them), alone
// and with the command's whole answer written as JSON text. run.py runs it beside pandoc.
//
//   import_bench FILE... [benchmark flags]   time each file
//   import_bench --memory FILE               one import in a fresh process: the XML it reads, then
//                                            the peak memory added by the read and by the read
//                                            with its JSON answer, and the answer's length, in bytes
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "import/detect.hpp"
#include "import/import.hpp"
#include "zip/zip.hpp"

namespace {

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The process's peak resident memory (VmHWM: unlike getrusage's maximum, it does not carry over
// the peak of the process that started this one).
std::size_t peak_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// The uncompressed size of the XML entries the reader of the file's format reads.
std::size_t xml_bytes(const std::string& path) {
    tlw::zip::Reader archive = tlw::zip::Reader::open_file(path);
    std::string format = tlw::import::format_of_path(path).value_or("");
    std::size_t total = 0;
    for (std::size_t i = 0; i < archive.size(); ++i) {
        std::string name = archive.name(i);
        bool read = format == "docx"  ? name == "word/document.xml"
                    : format == "odt" ? name == "content.xml" || name == "styles.xml"
                                      : name.ends_with(".xhtml") || name.ends_with(".html") || name.ends_with(".opf") ||
                                            name == "META-INF/container.xml";
        if (read) total += archive.read(i).size();
    }
    return total;
}

int memory(const std::string& path) {
    std::size_t xml = xml_bytes(path);
    // The character tables and the label expression are loaded once per process, as in the
    // application: load them before the baseline.
    tlw::import::format_of_path(path);
    tlw::import::is_heading_style("Title");
    tlw::import::ImportBlock label;
    label.text = "Chapter 1";
    tlw::import::propose_breaks({label}, std::string("pattern"));
    std::size_t before = resident_bytes();
    tlw::import::ImportResult result = tlw::import::parse_import_file(path, std::nullopt);
    std::size_t read = peak_bytes() - before;
    std::string text = tlw::import::answer_text(result);
    std::size_t answer = peak_bytes() - before;
    std::printf("xml %zu read %zu answer %zu answer-text %zu\n", xml, read, answer, text.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memory") return memory(argv[2]);
    std::vector<std::string> files;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).starts_with("--"))
            rest.push_back(argv[i]);
        else
            files.emplace_back(argv[i]);
    }
    for (const auto& file : files) {
        benchmark::RegisterBenchmark(("read/" + file).c_str(), [file](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(tlw::import::parse_import_file(file, std::nullopt));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("answer/" + file).c_str(), [file](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(tlw::import::answer_text(tlw::import::parse_import_file(file, std::nullopt)));
        })->Unit(benchmark::kMillisecond);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
