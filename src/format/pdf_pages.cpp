/*
 * Draws single pages of a PDF held in memory into SVG text. The first page_svg call opens the
 * document and keeps it in `poppler_`; later calls go straight to drawing, which creates a page, a
 * surface and a context and releases them before returning. Failures surface as Error, with no
 * partial SVG handed back.
 */
#include "format/pdf_pages.hpp"

#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>

#include "base/errors.hpp"

namespace tlw::format {

struct PdfPages::Poppler {
    GBytes* bytes = nullptr;
    PopplerDocument* document = nullptr;
    ~Poppler() {
        if (document) g_object_unref(document);
        if (bytes) g_bytes_unref(bytes);
    }
};

namespace {

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PdfPages::PdfPages(std::shared_ptr<const std::vector<std::uint8_t>> pdf) : pdf_(std::move(pdf)) {}
// Defined here because unique_ptr needs the complete Poppler type to delete it. Members are
// destroyed in reverse order, so the document closes before `pdf_` lets go of its bytes.
PdfPages::~PdfPages() = default;

std::string PdfPages::page_svg(std::uint64_t index) {
    if (!poppler_) {
        if (!pdf_ || pdf_->empty()) throw Error("the page could not be drawn: no PDF");
        // Held locally until the document opens: a failure frees the bytes and leaves `poppler_`
        // empty, so the next call tries again.
        auto p = std::make_unique<Poppler>();
        // The bytes stay owned by the shared vector, which outlives the document.
        p->bytes = g_bytes_new_static(pdf_->data(), pdf_->size());
        GError* error = nullptr;
        p->document = poppler_document_new_from_bytes(p->bytes, nullptr, &error);
        if (!p->document) {
            std::string why = error ? error->message : "unreadable PDF";
            if (error) g_error_free(error);
            throw Error("the page could not be drawn: " + why);
        }
        poppler_ = std::move(p);
    }
    const int count = poppler_document_get_n_pages(poppler_->document);
    // Compared in 64 bits before the narrowing to int below.
    if (index >= static_cast<std::uint64_t>(count)) throw Error("Page index out of range");
    PopplerPage* page = poppler_document_get_page(poppler_->document, static_cast<int>(index));
    if (!page) throw Error("the page could not be drawn: page " + std::to_string(index) + " is missing");
    double width = 0;
    double height = 0;
    poppler_page_get_size(page, &width, &height);
    std::string svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append_to_string, &svg, width, height);
    // Sizes without a unit, in points: the view box and the page agree as the page's frame expects.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_USER);
    cairo_t* cr = cairo_create(surface);
    poppler_page_render_for_printing(page, cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out what cairo still holds, so `svg` is complete only now, and an error may
    // first show in the surface's status.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    g_object_unref(page);
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error(std::string("the page could not be drawn: ") + cairo_status_to_string(status));
    }
    return svg;
}

}  // namespace tlw::format
