// The PDF generator's page flow (counted through the page decoration, which runs once per page),
// its error texts, and line breaking read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "format/fonts_embedded.hpp"
#include "pdf/document.hpp"
#include "support/expect_error.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace tlw::pdf;

std::vector<FaceBytes> serif() {
    std::vector<FaceBytes> faces;
    for (const auto& f : tlw::format::embedded_serif_faces()) {
        faces.push_back({f.name, f.bytes});
    }
    return faces;
}

Paragraph text(const std::string& s) { return Paragraph{{TextPart{s}}, Align::Left}; }

// A 100 mm square page whose content area is its middle 80 × `content_height` mm; the body line
// is 12 pt × 1.1499 × 1.5 = 7.30 mm, so a 100 mm tall area holds 13 lines.
struct Counted {
    int pages = 0;
    std::vector<std::uint8_t> pdf;
};

Counted render_counted(const std::vector<Element>& elements, double content_height = 100) {
    FontFamily family = FontFamily::load(serif());
    Counted out;
    DocumentSetup setup;
    setup.paper_width = 100;
    setup.paper_height = content_height + 20;
    setup.style = Style{12, 1.5};
    setup.title = "Test";
    setup.decorator = [&out, content_height](PageCanvas&, const Area&, const Style&) {
        ++out.pages;
        return Area{10, 10, 80, content_height};
    };
    out.pdf = render(family, setup, elements);
    return out;
}

std::string pdftotext(const std::vector<std::uint8_t>& pdf) {
    tlw::testing::TempDir dir;
    std::string path = dir.file("out.pdf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
    std::string out;
    FILE* p = ::popen(("pdftotext -nopgbrk '" + path + "' -").c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
        out.append(buf, n);
    }
    ::pclose(p);
    return out;
}

Paragraph lines(int n) {
    Paragraph p;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            p.parts.push_back(TextPart{"", false, false, 0, true});
        }
        p.parts.push_back(TextPart{"line " + std::to_string(i)});
    }
    return p;
}

TEST(PdfDocument, PageFlow) {
    struct Case {
        const char* what;
        std::vector<Element> elements;
        int pages;
    };
    std::vector<Case> cases = {
        {"nothing still makes one page", {}, 1},
        {"a page break always begins a page", {text("a"), PageBreak{}}, 2},
        {"two page breaks, two more pages", {PageBreak{}, PageBreak{}}, 3},
        {"a gap is cut at the page end and does not spill", {Gap{1000}, PageBreak{}}, 2},
        {"after a cut gap the next line goes over", {Gap{1000}, text("a")}, 2},
        {"13 lines fill a page", {lines(13)}, 1},
        {"the 14th line goes over", {lines(14)}, 2},
        {"a paragraph splits between lines over pages", {lines(40)}, 4},
        {"half a line fits after 12 lines; a whole one does not", {lines(12), Gap{0.5}, text("a")}, 1},
        {"list items flow like paragraphs", {List{true, {lines(10), lines(10)}}}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_counted(c.elements).pages, c.pages) << c.what;
    }
}

TEST(PdfDocument, ErrorTexts) {
    EXPECT_ERROR_TEXT(render_counted({text("a")}, 5),
                      "an element does not fit on an empty page: a line 7.3 mm tall, a content area 5.0 mm tall");
    std::vector<FaceBytes> broken = serif();
    std::vector<std::uint8_t> junk(256, 'x');
    broken[2] = {"junk.ttf", junk};
    EXPECT_ERROR_TEXT(FontFamily::load(broken),
                      "cannot load font face junk.ttf: FreeType error 2 (unknown file format)");
    std::vector<FaceBytes> three = serif();
    three.pop_back();
    EXPECT_ERROR_TEXT(FontFamily::load(three), "a font family needs four faces: regular, bold, italic and bold italic");

    FontFamily family = FontFamily::load(serif());
    DocumentSetup setup;
    setup.decorator = [](PageCanvas& canvas, const Area& page, const Style& style) {
        canvas.draw_paragraph(text("99"), Area{0, 0, page.width, 2}, style);
        return page;
    };
    EXPECT_ERROR_TEXT(render(family, setup, {}), "a paragraph 4.9 mm tall does not fit in an area 2.0 mm tall");
}

TEST(PdfDocument, WrapsAtBreakOpportunitiesAndCutsLongWords) {
    // 80 mm of 12 pt text: the words wrap whole; a word longer than the line is cut between letters.
    std::string words;
    for (int i = 0; i < 30; ++i) {
        words += "harbour walls ";
    }
    std::string text_out = pdftotext(render_counted({text(words), text(std::string(60, 'm'))}).pdf);
    std::vector<std::string> out_lines;
    for (std::size_t start = 0, end; (end = text_out.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end > start) {
            out_lines.push_back(text_out.substr(start, end - start));
        }
    }
    std::string joined_words;
    std::string joined_m;
    std::vector<std::string> word_lines;
    std::vector<std::string> m_lines;
    for (const auto& line : out_lines) {
        (line.find_first_not_of('m') == std::string::npos ? m_lines : word_lines).push_back(line);
    }
    for (const auto& line : word_lines) {
        joined_words += line + " ";
    }
    for (const auto& line : m_lines) {
        joined_m += line;
    }
    // Nothing lost or reordered, several lines each, and every full line filled alike (greedy).
    EXPECT_EQ(joined_words, words);
    EXPECT_EQ(joined_m, std::string(60, 'm'));
    ASSERT_GT(word_lines.size(), 3u);
    ASSERT_GT(m_lines.size(), 2u);
    for (std::size_t i = 0; i + 1 < word_lines.size(); ++i) {
        EXPECT_EQ(word_lines[i], word_lines[0]);
    }
    for (std::size_t i = 0; i + 1 < m_lines.size(); ++i) {
        EXPECT_EQ(m_lines[i].size(), m_lines[0].size());
    }
}

// Every character that can be drawn is kept; the rest is dropped or replaced, and no single
// character fails the document: a NUL does not end its paragraph, a noncharacter (which cairo
// refuses) or a malformed sequence prints as U+FFFD, control characters vanish, a tab is a space,
// and line breaks of every kind end a line.
TEST(PdfDocument, CharactersThatCannotBeDrawnAreDroppedOrReplaced) {
    struct Case {
        std::string in;
        std::string out;  // pdftotext's lines, joined by "|"
    };
    const std::vector<Case> cases = {
        {std::string("before a\0b after NUL", 20), "before ab after NUL"},
        {"one \uFFFF char", "one \uFFFD char"},
        {"nc \uFDD0 \U0010FFFE end", "nc \uFFFD \uFFFD end"},
        {"bad \xFF\xC3 bytes", "bad \uFFFD\uFFFD bytes"},
        {"c\x01o\x1Bn\x7Ft\u0080r\u009Fol", "control"},
        {"tab\there", "tab here"},
        {"one\ntwo\r\nthree\u2028four\u0085five", "one|two|three|four|five"},
    };
    for (const auto& c : cases) {
        std::string got = pdftotext(render_counted({text(c.in)}).pdf);
        while (!got.empty() && got.back() == '\n') got.pop_back();
        std::replace(got.begin(), got.end(), '\n', '|');
        EXPECT_EQ(got, c.out) << c.in;
    }
    // The document title too.
    FontFamily family = FontFamily::load(serif());
    DocumentSetup setup;
    setup.title = std::string("Title\0 \uFFFF", 10);
    tlw::testing::TempDir dir;
    const std::vector<std::uint8_t> pdf = render(family, setup, {text("x")});
    std::ofstream(dir.file("t.pdf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
    FILE* p = ::popen(("pdfinfo '" + dir.file("t.pdf") + "' | grep '^Title:'").c_str(), "r");
    char buf[256] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    ::pclose(p);
    EXPECT_EQ(std::string(buf, n), "Title:           Title \uFFFD\n");
}

// A word wider than the line is cut between characters, but a combining mark stays with the letter
// it belongs to; many short parts in alternating faces wrap with nothing lost or reordered.
TEST(PdfDocument, CutWordsKeepTheirMarksAndManyPartsWrapWhole) {
    std::string marked;
    for (int i = 0; i < 60; ++i) marked += "m\u0301";
    std::string got = pdftotext(render_counted({text(marked)}).pdf);
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = got.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end == start) continue;
        ++lines;
        EXPECT_EQ(got.compare(start, 1, "m"), 0) << got;  // never a mark first
    }
    EXPECT_GT(lines, 2u);
    got.erase(std::remove(got.begin(), got.end(), '\n'), got.end());
    EXPECT_EQ(got, marked);

    Paragraph many;
    std::string words;
    for (int i = 0; i < 400; ++i) {
        std::string word = "w" + std::to_string(i) + " ";
        many.parts.push_back(TextPart{word, i % 2 == 0, i % 3 == 0});
        words += word;
    }
    got = pdftotext(render_counted({many}, 400).pdf);
    std::replace(got.begin(), got.end(), '\n', ' ');
    got.erase(std::unique(got.begin(), got.end(), [](char a, char b) { return a == ' ' && b == ' '; }), got.end());
    while (!got.empty() && got.back() == ' ') got.pop_back();
    words.pop_back();
    EXPECT_EQ(got, words);
}

}  // namespace
