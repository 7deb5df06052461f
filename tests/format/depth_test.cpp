// Chapter-ending measurement on synthetic pages: the run reader on engine-shaped SVG, lines from
// runs, the pitch, trimming of heads and folios, the ending rules, and the fitting loop driven by
// a fake engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.hpp"
#include "format/depth.hpp"
#include "format/pipeline.hpp"
#include "format/state.hpp"

namespace tlw::format {
namespace {

// A page of lines at the given baselines, x from 10 to 110.
std::vector<Line> lines_at(const std::vector<double>& ys) {
    std::vector<Line> out;
    for (double y : ys) out.push_back(Line{"text", y, 10, 110});
    return out;
}

// A body page: optionally a running head at 30 and a folio at 400, body lines on a 14 pt grid from 60.
std::vector<double> body(int lines, bool head = true, bool folio = true) {
    std::vector<double> ys;
    if (head) ys.push_back(30);
    for (int k = 0; k < lines; ++k) ys.push_back(60 + 14.0 * k);
    if (folio) ys.push_back(400);
    return ys;
}

DepthReport analyze(const std::vector<std::vector<double>>& pages, const SectionPages& sections,
                    std::uint64_t max_lines = 3, LineSource source = LineSource::RenderedPage) {
    return analyze_depth(
        pages.size(), sections, true, max_lines, [&](std::uint64_t i) { return lines_at(pages.at(i)); }, source);
}

std::vector<PageDepth> widows(const DepthReport& r) { return r.pages; }

TEST(RunsToLines, SortsMergesOnOneBaselineAndKeepsNaNInPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TextRun> runs = {
        {"world", 20.004, 50, 80}, {"Hello ", 20, 10, 50}, {"Top", 5, 10, 30},
        {"tiny", 20.009, 80, 95},  {"next", 34, 10, 40},
    };
    auto lines = runs_to_lines(runs);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Top");
    EXPECT_EQ(lines[1].text, "Hello worldtiny");
    EXPECT_DOUBLE_EQ(lines[1].y, 20);
    EXPECT_DOUBLE_EQ(lines[1].x_min, 10);
    EXPECT_DOUBLE_EQ(lines[1].x_max, 95);
    EXPECT_EQ(lines[2].text, "next");

    // A NaN baseline compares equal to everything and so stays where it was; it starts a line of its own.
    lines = runs_to_lines({{"a", 10, 0, 1}, {"n", nan, 0, 1}, {"b", 10, 2, 3}});
    EXPECT_EQ(lines.size(), 3u);
}

TEST(CollectTextRuns, ReadsTheEngineSvgShape) {
    // Two text items the way the engine writes them: positions in nested translations, the
    // glyphs scaled, the selectable text in a box of 16 units per font unit.
    const std::string svg =
        R"S(<svg><defs class="glyph"><path id="g1" d="M0 0"/></defs>)S"
        R"S(<g class="typst-page" transform="translate(0, 0)" data-page-width="200" data-page-height="200">)S"
        R"S(<g class="typst-group"><g transform="translate(23.810,23.810)"><g class="typst-group">)S"
        R"S(<g transform="translate(0.000,7.238)"><g class="typst-text" fill="#000" transform="scale(0.011,-0.011)">)S"
        R"S(<use x="0" y="0" href="#g1"/><g transform="scale(16,-16)"><foreignObject x="0" y="-55.88" width="369.00" )S"
        R"S(height="62.50"><h5:div class="tsel" style="font-size: 62px">Hello fi &amp; &lt;x&gt; &#x2019;</h5:div>)S"
        R"S(</foreignObject></g></g></g>)S"
        R"S(<g transform="matrix(1,0,0,1,106.469,7.238)"><g class="typst-text" transform="scale(0.0081400005,-0.0081400005)">)S"
        R"S(<g transform="scale(16,-16)"><foreignObject x="0" y="-55.88" width="102.75" height="62.50">)S"
        R"S(<h5:div class="tsel" style="font-size: 62px">tiny</h5:div></foreignObject></g></g></g>)S"
        R"S(</g></g><path d="M0 0"/></g></g></svg>)S";
    std::vector<TextRun> runs;
    collect_text_runs(svg, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Hello fi & <x> \u2019");
    EXPECT_NEAR(runs[0].x, 23.81, 1e-9);
    EXPECT_NEAR(runs[0].y, 31.048, 1e-9);
    EXPECT_NEAR(runs[0].x_end, 23.81 + 369 * 16 * 0.011, 1e-9);
    EXPECT_EQ(runs[1].text, "tiny");
    EXPECT_NEAR(runs[1].x, 23.81 + 106.469, 1e-9);
    EXPECT_NEAR(runs[1].y, 31.048, 1e-9);
    EXPECT_EQ(runs_to_lines(runs).size(), 1u);
}

TEST(AnalyzeDepth, EndingRulesOnSyntheticPages) {
    struct Row {
        const char* name;
        std::vector<std::vector<double>> pages;
        SectionPages sections;
        std::uint64_t max_lines;
        std::vector<PageDepth> expected;
    };
    const std::vector<double> blank = {};
    const std::vector<double> folio_only = {400};
    const std::vector<double> one_line = {60};  // the folio suppressed, as on many last pages
    const Row rows[] = {
        {"full last pages are no widows", {body(20), body(5), body(20)}, {{"tlw-ch-1", 0}, {"tlw-ch-2", 2}}, 3, {}},
        {"one, two and three lines",
         {body(20), one_line, body(20), body(2), body(20), body(3)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 2}, {"tlw-ch-3", 4}},
         3,
         {{2, 1}, {4, 2}, {6, 3}}},
        {"front matter before the first chapter is not measured",
         {body(1), body(20), body(2)},
         {{"tlw-fp-1", 0}, {"tlw-ch-1", 1}},
         3,
         {{3, 2}}},
        {"a blank page before a chapter start",
         {body(20), body(2), blank, body(20)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 3}},
         3,
         {{2, 2}}},
        {"a page with only a folio is not blank",
         {body(20), body(2), folio_only, body(20)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 3}},
         3,
         {{3, 1}}},
        {"a chapter starting on the page where the previous one ends",
         {body(20), body(2), body(20)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 1}},
         3,
         {}},
        {"a matter page between chapters ends the range",
         {body(20), body(2), body(10), body(20), body(1)},
         {{"tlw-ch-1", 0}, {"tlw-fp-9", 2}, {"tlw-ch-2", 3}},
         3,
         {{2, 2}}},
        {"widow_max_lines 0", {body(20), body(1)}, {{"tlw-ch-1", 0}}, 0, {}},
        {"two labels on one page",
         {body(20), one_line, body(20), body(2)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 2}, {"tlw-ch-3", 2}},
         3,
         {{2, 1}, {4, 2}}},
        {"a page of two off-grid lines is not trimmed", {body(20), {30, 400}}, {{"tlw-ch-1", 0}}, 3, {{2, 2}}},
        {"no chapter label", {body(20), body(1)}, {{"tlw-fp-1", 0}}, 3, {}},
    };
    for (const auto& row : rows) {
        DepthReport r = analyze(row.pages, row.sections, row.max_lines);
        EXPECT_EQ(widows(r), row.expected) << row.name;
        EXPECT_EQ(r.widows, row.expected.size()) << row.name;
    }
}

// Counted body lines carry no heads or folios: nothing is trimmed, and a page without counted lines
// (blank, or before the counting starts) carries none.
TEST(AnalyzeDepth, CountedBodyLines) {
    struct Row {
        const char* name;
        std::vector<std::vector<double>> pages;
        SectionPages sections;
        std::uint64_t max_lines;
        std::vector<PageDepth> expected;
    };
    const std::vector<double> none = {};
    const Row rows[] = {
        {"an off-grid last line is kept", {body(20, false, false), {60, 74, 95}}, {{"tlw-ch-1", 0}}, 3, {{2, 3}}},
        {"one body line is one line", {body(20, false, false), {60}}, {{"tlw-ch-1", 0}}, 1, {{2, 1}}},
        {"pages before the counting starts",
         {none, none, body(20, false, false), body(2, false, false), body(20, false, false)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 4}},
         3,
         {{4, 2}}},
        {"a page without counted lines before a chapter start is blank",
         {body(20, false, false), body(2, false, false), none, body(20, false, false)},
         {{"tlw-ch-1", 0}, {"tlw-ch-2", 3}},
         3,
         {{2, 2}}},
    };
    for (const auto& row : rows) {
        DepthReport r = analyze(row.pages, row.sections, row.max_lines, LineSource::CountedBody);
        EXPECT_EQ(widows(r), row.expected) << row.name;
    }
    // The same page read as a rendered one loses its off-grid last line as a folio.
    EXPECT_EQ(widows(analyze({body(20, false, false), {60, 74, 95}}, {{"tlw-ch-1", 0}})),
              (std::vector<PageDepth>{{2, 2}}));
}

TEST(AnalyzeDepth, PitchFromANoisyHistogramAndTheEmptyReport) {
    // Most gaps are 14 pt; a few stray ones (headings, breaks) do not move the grid, so the off-grid
    // head and folio still go and the last page counts its 2 body lines.
    std::vector<double> noisy = {30, 60, 74, 88, 110.5, 124.5, 138.5, 170, 184, 400};
    DepthReport r = analyze({noisy, body(2)}, {{"tlw-ch-1", 0}});
    EXPECT_EQ(widows(r), (std::vector<PageDepth>{{2, 2}}));
    EXPECT_TRUE(r.fix_widows);
    EXPECT_EQ(r.widow_max_lines, 3u);

    // Only single-line pages: no gap to learn a pitch from, so the report is the empty one.
    r = analyze({{60}, {60}}, {{"tlw-ch-1", 0}});
    EXPECT_FALSE(r.fix_widows);
    EXPECT_EQ(r.widow_max_lines, 0u);
    EXPECT_TRUE(r.pages.empty());
}

// --- The fitting loop against a fake engine ------------------------------------------------------

// One chapter on pages 0–1 whose last page keeps `last_lines` counted body lines (20 on the
// first), paragraphs 0..n−1 spread over both pages.
TypesetPass fake_pass(int last_lines, std::uint64_t paragraphs) {
    TypesetPass pass;
    pass.markup.labels = {"tlw-ch-1"};
    pass.markup.paragraph_count = paragraphs;
    auto doc = std::make_shared<CompiledDocument>();
    doc->page_count = 2;
    doc->labels = {"tlw-ch-1"};
    doc->label_pages = {0};
    for (std::uint64_t n = 0; n < paragraphs; ++n) doc->paragraph_pages.push_back(n % 2);
    for (int k = 0; k < 20; ++k) doc->counted_lines.push_back({0, 60 + 14.0 * k});
    for (int k = 0; k < last_lines; ++k) doc->counted_lines.push_back({1, 60 + 14.0 * k});
    pass.document = doc;
    return pass;
}

TEST(FitWidows, TighteningStepsTheLimitAndFailures) {
    // The widow never goes: each pass doubles the tightening until the floor, then a pass that
    // changes nothing stops the loop.
    TypesetPass current = fake_pass(1, 2);
    TrackingMap tracking;
    std::vector<double> seen;
    std::uint64_t passes = fit_widows(current, tracking, 3, [&](const TrackingMap& t) {
        seen.push_back(t.at(0));
        EXPECT_EQ(t.at(1), t.at(0));
        return fake_pass(1, 2);
    });
    EXPECT_EQ(passes, 5u);
    EXPECT_EQ(seen, (std::vector<double>{-0.002, -0.004, -0.008, -0.016, -0.02}));

    // The widow goes after the second pass.
    tracking.clear();
    current = fake_pass(2, 2);
    int calls = 0;
    passes = fit_widows(current, tracking, 3, [&](const TrackingMap&) { return fake_pass(++calls == 2 ? 9 : 2, 2); });
    EXPECT_EQ(passes, 2u);

    // A pass that always brings a new paragraph to tighten still stops after six.
    tracking.clear();
    current = fake_pass(1, 2);
    std::uint64_t count = 2;
    passes = fit_widows(current, tracking, 3, [&](const TrackingMap&) { return fake_pass(1, count += 2); });
    EXPECT_EQ(passes, 6u);

    // No widow: no pass.
    tracking.clear();
    current = fake_pass(10, 2);
    passes = fit_widows(current, tracking, 3, [&](const TrackingMap&) -> TypesetPass { throw Error("no pass"); });
    EXPECT_EQ(passes, 0u);
    EXPECT_TRUE(tracking.empty());

    // A failing pass ends the loop with its error and leaves the current pass as it was.
    current = fake_pass(1, 2);
    auto before = current.document;
    EXPECT_THROW(fit_widows(current, tracking, 3,
                            [&](const TrackingMap&) -> TypesetPass { throw Error("Typst compilation failed: x"); }),
                 Error);
    EXPECT_EQ(current.document, before);
}

}  // namespace
}  // namespace tlw::format
