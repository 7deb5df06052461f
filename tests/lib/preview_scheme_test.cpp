// The "tlw" handler without a window: the table of paths and the answers they get, the document
// kept at the moment of the request and the opening of a project it belongs to, and a poisoned
// document lock.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "base/panic.hpp"
#include "format/pdf_pages.hpp"
#include "lib/schemes/preview.hpp"
#include "support/temp_dir.hpp"

namespace tlw {
namespace {

class PreviewScheme : public ::testing::Test {
protected:
    void SetUp() override {
        states.format = &format;
        states.app = &app;
        app.instance = kOpening;
    }

    static constexpr std::uint64_t kOpening = 7;

    // Keeps a document of `count` pages, page i `base` + i points wide, with its PDF as the
    // compile makes it, for the opening `project`.
    void keep(std::uint64_t count, int base, std::uint64_t project = kOpening) {
        auto pdf = std::make_shared<std::vector<std::uint8_t>>();
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
            [](void* out, const unsigned char* data, unsigned int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
            bytes->insert(bytes->end(), data, data + size);
            return CAIRO_STATUS_SUCCESS;
            },
            pdf.get(), base, 100);
        cairo_t* cr = cairo_create(surface);
        for (std::uint64_t i = 0; i < count; ++i) {
            cairo_pdf_surface_set_size(surface, base + static_cast<double>(i), 100);
            cairo_rectangle(cr, 10, 10, 20, 20);
            cairo_fill(cr);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        auto doc = std::make_shared<format::CompiledDocument>();
        doc->page_count = count;
        doc->pdf = pdf;
        doc->pdf_pages = std::make_shared<format::PdfPages>(pdf);
        *format.document.lock() = KeptDocument{doc, project};
    }

    SchemeResponse get(const std::string& uri) {
        SchemeRequest r;
        r.method = "GET";
        r.uri = uri;
        return serve_preview_page(states, r);
    }

    testing::TempDir dir{"tlw-preview"};
    testing::TmpdirOverride tmpdir{dir.path()};  // panic reports of the poisoning test go here
    FormatState format;
    AppState app;
    States states;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

std::string body(const SchemeResponse& r) { return std::string(r.body.begin(), r.body.end()); }

// The width of the page an SVG answer shows (see keep), or -1 when it is no page of ours.
int shown_width(const SchemeResponse& r) {
    const std::string svg = body(r);
    std::smatch m;
    if (svg.rfind("<?xml", 0) != 0 || !std::regex_search(svg, m, std::regex(R"(<svg[^>]* width="([0-9]+)(pt)?")"))) {
        return -1;
    }
    return std::stoi(m[1]);
}

void expect_error(const SchemeResponse& r, const std::string& text) {
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.content_type, "text/plain");
    EXPECT_EQ(r.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
    EXPECT_EQ(body(r), text);
}

TEST_F(PreviewScheme, PathsAndTheirAnswers) {
    keep(3, 100);
    struct Row {
        std::string path;
        int status;
        std::string body;  // for a page, its index
    };
    const Row rows[] = {
        {"/preview/page/0.svg", 200, "0"},
        {"/preview/page/0", 200, "0"},
        {"/preview/page/+2.svg", 200, "2"},
        {"/preview/page/1.svg.svg", 200, "1"},
        {"/preview/page/002.svg", 200, "2"},
        {"/preview/page/1.svg?v=5", 200, "1"},
        {"/preview/page/1.svg#top", 200, "1"},
        {"/preview/page/3.svg", 500, "Page index out of range"},
        {"/preview/page/18446744073709551615.svg", 500, "Page index out of range"},
        {"/preview/page/18446744073709551616.svg", 404, "Not found"},
        {"/preview/page/-1.svg", 404, "Not found"},
        {"/preview/page/.svg", 404, "Not found"},
        {"/preview/page/x.svg", 404, "Not found"},
        {"/preview/page/+.svg", 404, "Not found"},
        {"/preview/page/1.SVG", 404, "Not found"},
        {"/preview/page/1.svg/", 404, "Not found"},
        {"/preview/page/", 404, "Not found"},
        {"/Preview/page/1.svg", 404, "Not found"},
        {"/preview/pages/1.svg", 404, "Not found"},
        {"/preview/page1.svg", 404, "Not found"},
        {"", 404, "Not found"},
        {"/", 404, "Not found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        SchemeResponse r = get("tlw://localhost" + row.path);
        EXPECT_EQ(r.status, row.status);
        if (row.status == 200) {
            EXPECT_EQ(shown_width(r), 100 + std::stoi(row.body)) << body(r).substr(0, 300);
            EXPECT_EQ(r.content_type, "image/svg+xml");
            EXPECT_EQ(r.headers, (Headers{{"Cache-Control", "no-store, no-cache, must-revalidate"},
                                          {"Access-Control-Allow-Origin", "*"}}));
        } else if (row.status == 404) {
            EXPECT_EQ(body(r), row.body);
            EXPECT_EQ(r.content_type, "text/plain");
            EXPECT_TRUE(r.headers.empty());
        } else {
            expect_error(r, row.body);
        }
    }
}

TEST_F(PreviewScheme, EachRequestServesTheDocumentKeptThen) {
    ::testing::internal::CaptureStderr();
    expect_error(get("tlw://localhost/preview/page/7.svg"), "No compiled document");
    ::testing::internal::GetCapturedStderr();
    keep(2, 200);
    EXPECT_EQ(shown_width(get("tlw://localhost/preview/page/1.svg?v=1")), 201);
    keep(1, 300);
    EXPECT_EQ(shown_width(get("tlw://localhost/preview/page/0.svg?v=2")), 300);
    expect_error(get("tlw://localhost/preview/page/1.svg?v=2"), "Page index out of range");
    // The open project's last compile kept nothing (an e-book profile).
    ::testing::internal::CaptureStderr();
    *format.document.lock() = KeptDocument{nullptr, kOpening};
    expect_error(get("tlw://localhost/preview/page/0.svg"), "No compiled document");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tlw://] render error for page 0: No compiled document\n");
}

// A document is shown only while the opening it was typeset for is the open one: not once the
// project is closed, nor for another opening (another project, the same one opened again, a new
// file at its path), whatever the slot still holds.
TEST_F(PreviewScheme, OnlyTheOpenProjectsDocumentIsShown) {
    struct Row {
        const char* what;
        std::uint64_t kept_for;  // the opening the document was typeset for
        std::uint64_t open;      // the open opening, 0 for none
        int status;
    };
    const Row rows[] = {
        {"the open project's", kOpening, kOpening, 200},
        {"no project open", kOpening, 0, 500},
        {"another opening", kOpening, kOpening + 1, 500},
        {"an earlier opening", kOpening, kOpening - 1, 500},
        {"kept with no project open", 0, 0, 500},
        {"kept with no project open, a project open now", 0, kOpening, 500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        keep(3, 100, row.kept_for);
        app.instance = row.open;
        ::testing::internal::CaptureStderr();
        SchemeResponse r = get("tlw://localhost/preview/page/1.svg");
        ::testing::internal::GetCapturedStderr();
        if (row.status == 200) {
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(shown_width(r), 101);
        } else {
            expect_error(r, "No compiled document");
        }
    }
}

TEST_F(PreviewScheme, APoisonedDocumentLockIsAnswered) {
    keep(1, 100);
    try {
        auto guard = format.document.lock();
        panic("failure while holding the document lock");
    } catch (const Panic&) {
        clear_thread_panicking();
    }
    expect_error(get("tlw://localhost/preview/page/0.svg"), "poisoned lock: another task failed inside");
    // A path that names no page is refused before the lock.
    EXPECT_EQ(get("tlw://localhost/preview/page/x.svg").status, 404);
}

}  // namespace
}  // namespace tlw
