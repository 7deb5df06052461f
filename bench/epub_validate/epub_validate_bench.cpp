// The EPUB check on 10 MB files, the bridge transfer excluded (target: at most 100 ms), and the
// XML reader over 1 MB of XHTML beside xmllint --noout (its own parse time from --timing, so
// without its process start, as the counter "xmllint_ms"). Two 10 MB books: one as an
// export usually is (2 MB of chapters, 8 MB of stored pictures) and one of chapters only (about 60 MB of XHTML, far
// more than any novel). Run with --benchmark_repetitions=3 on a quiet machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "epub_validate/epub_validate.hpp"
#include "xml/reader.hpp"

namespace {

using tlw::zip::Bytes;

// About `size` bytes of an XHTML chapter of pseudo-random prose (deflates about 6:1).
std::string chapter(std::size_t size, unsigned seed) {
    static const char* words[] = {"the",   "lantern", "road",  "was",  "dark", "and",   "she",    "walked",
                                  "along", "river",   "quiet", "when", "rain", "began", "to",     "fall",
                                  "over",  "old",     "stone", "town", "a",    "voice", "called", "her"};
    std::mt19937 rng(seed);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
        "<head><title>Chapter</title></head>\n<body>\n";
    while (out.size() < size) {
        out += "<p class=\"body\">";
        for (int w = 0; w < 60; ++w) {
            out += words[rng() % 24];
            out += w % 13 == 12 ? ". " : " ";
        }
        out += "<em>said</em> &amp; &#8212; done.</p>\n";
    }
    return out + "</body>\n</html>\n";
}

Bytes book(std::size_t text_bytes, std::size_t picture_bytes) {
    tlw::zip::Writer writer;
    writer.add("mimetype", "application/epub+zip", tlw::zip::Method::stored);
    std::string manifest;
    std::string spine;
    std::size_t n = 0;
    for (std::size_t done = 0; done < text_bytes; ++n) {
        std::string name = "ch" + std::to_string(n) + ".xhtml";
        std::string text = chapter(300000, static_cast<unsigned>(n));
        writer.add("OEBPS/" + name, text, tlw::zip::Method::deflated);
        done += text.size() / 6;  // about its compressed size
        manifest +=
            "<item id=\"c" + std::to_string(n) + "\" href=\"" + name + "\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"c" + std::to_string(n) + "\"/>\n";
    }
    std::mt19937 rng(7);
    for (std::size_t i = 0; i * 1000000 < picture_bytes; ++i) {
        Bytes picture(1000000);
        for (auto& b : picture) b = static_cast<std::uint8_t>(rng());
        std::string name = "img" + std::to_string(i) + ".jpg";
        writer.add("OEBPS/" + name, picture, tlw::zip::Method::stored);
        manifest += "<item id=\"i" + std::to_string(i) + "\" href=\"" + name + "\" media-type=\"image/jpeg\"/>\n";
    }
    writer.add(
        "OEBPS/content.opf",
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">\n<metadata/>\n"
        "<manifest>\n" +
            manifest + "</manifest>\n<spine>\n" + spine + "</spine>\n</package>\n",
        tlw::zip::Method::deflated);
    return writer.finish();
}

void run_validate(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        auto issues = tlw::epub_validate::validate(bytes);
        if (!issues.empty()) throw std::runtime_error("the bench book has issues: " + issues[0].message);
        benchmark::DoNotOptimize(issues);
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_ValidateBookWithPictures(benchmark::State& state) {
    static const Bytes bytes = book(2000000, 8000000);
    run_validate(state, bytes);
}
BENCHMARK(BM_ValidateBookWithPictures)->Unit(benchmark::kMillisecond);

void BM_ValidateBookOfChapters(benchmark::State& state) {
    static const Bytes bytes = book(10000000, 0);
    run_validate(state, bytes);
}
BENCHMARK(BM_ValidateBookOfChapters)->Unit(benchmark::kMillisecond);

// xmllint's own parse time of `path` in milliseconds (--timing), the best of three.
double xmllint_ms(const std::string& path) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        FILE* pipe = popen(("xmllint --noout --timing " + path + " 2>&1").c_str(), "r");
        if (pipe == nullptr) throw std::runtime_error("cannot run xmllint");
        char line[256];
        while (fgets(line, sizeof line, pipe) != nullptr) {
            double ms = 0;
            if (std::sscanf(line, "Parsing took %lf ms", &ms) == 1) best = std::min(best, ms);
        }
        pclose(pipe);
    }
    return best;
}

void BM_XmlReaderOneMegabyte(benchmark::State& state) {
    static const std::string text = chapter(1 << 20, 1);
    for (auto _ : state) {
        tlw::xml::Reader reader(text);
        std::size_t events = 0;
        while (reader.next().kind != tlw::xml::Kind::eof) ++events;
        benchmark::DoNotOptimize(events);
    }
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tlw-xml-bench.xhtml";
    std::ofstream(path) << text;
    double theirs = xmllint_ms(path);
    std::remove(path.c_str());
    state.counters["xmllint_ms"] = theirs;
}
BENCHMARK(BM_XmlReaderOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
