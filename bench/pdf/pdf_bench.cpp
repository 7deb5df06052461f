// The plain manuscript PDF of the shared 300-page book (bench/format/book_builder.hpp: 40 chapters,
// about 100,000 words) on one core, from the stored chapter documents to the file's bytes, as
// `export_pdf` does it without the final write. Targets: A4 at most 1 s, the book format (about
// twice the pages) at most 2 s. Counters: the pages and the file's size.
// Then single paragraphs that once made the layout quadratic, on A4: a word wider than the line
// followed by 100,000 combining marks, and 100,000 one-word parts in alternating faces; each should
// take about as long as ordinary text of its length (well under a second).
#include <benchmark/benchmark.h>

#include <string>

#include "book_builder.hpp"
#include "db/chapters.hpp"
#include "db/project_files.hpp"
#include "format/fonts_embedded.hpp"
#include "pdf/document.hpp"
#include "pdf/manuscript.hpp"

namespace {

using namespace tlw;

struct Book {
    db::Connection conn;
    std::vector<db::Chapter> chapters;
};

Book& book() {
    static Book* b = [] {
        auto* out = new Book{db::open_project_file(format::bench::book_project()), {}};
        out->chapters = db::list_chapters(out->conn);
        return out;
    }();
    return *b;
}

// Page objects in the file: "/Type /Page" not followed by "s".
std::size_t count_pages(const std::vector<std::uint8_t>& pdf) {
    std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find("/Type /Page", at)) != std::string_view::npos; at += 11) {
        if (at + 11 < text.size() && text[at + 11] != 's') {
            ++n;
        }
    }
    return n;
}

void export_manuscript(benchmark::State& state, const char* format) {
    Book& b = book();
    std::vector<pdf::FaceBytes> faces;
    for (const auto& f : format::embedded_serif_faces()) {
        faces.push_back({f.name, f.bytes});
    }
    std::vector<pdf::ManuscriptChapter> input;
    for (const auto& c : b.chapters) {
        input.push_back({c.title, c.content});
    }
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out = pdf::manuscript_pdf(faces, "The Harbour Wall", input, format);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pages"] = static_cast<double>(count_pages(out));
    state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK_CAPTURE(export_manuscript, a4, "a4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_manuscript, book, "book")->Unit(benchmark::kMillisecond);

void render_paragraph(benchmark::State& state, const pdf::Paragraph& paragraph) {
    std::vector<pdf::FaceBytes> faces;
    for (const auto& f : format::embedded_serif_faces()) {
        faces.push_back({f.name, f.bytes});
    }
    const pdf::FontFamily family = pdf::FontFamily::load(faces);
    pdf::DocumentSetup setup;
    setup.style = pdf::Style{12, 1.5};
    setup.decorator = [](pdf::PageCanvas&, const pdf::Area&, const pdf::Style&) { return pdf::Area{25, 25, 160, 240}; };
    const std::vector<pdf::Element> elements = {paragraph};
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out = pdf::render(family, setup, elements);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pages"] = static_cast<double>(count_pages(out));
}

void wide_word_with_marks(benchmark::State& state) {
    std::string text(300, 'm');
    for (int i = 0; i < 100000; ++i) {
        text += "\u0301";
    }
    render_paragraph(state, pdf::Paragraph{{pdf::TextPart{text + " tail words after"}}, pdf::Align::Left});
}

void many_parts(benchmark::State& state) {
    pdf::Paragraph p;
    for (int i = 0; i < 100000; ++i) {
        p.parts.push_back(pdf::TextPart{"word ", i % 2 == 0});
    }
    render_paragraph(state, p);
}

BENCHMARK(wide_word_with_marks)->Unit(benchmark::kMillisecond);
BENCHMARK(many_parts)->Unit(benchmark::kMillisecond);

}  // namespace
