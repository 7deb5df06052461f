#pragma once
// One page of a typeset book drawn as SVG when the preview asks for it: the book's PDF (which the
// compile makes anyway, and which is what gets printed) is opened once, and each request draws
// only its own page with poppler onto cairo's SVG surface. Nothing else of the book is drawn, and
// no drawn page is kept.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tlw::format {

/// A PDF held in memory whose pages are drawn one at a time. Not safe for use from two threads at
/// once; the kept document's lock serialises its users.
class PdfPages {
public:
    explicit PdfPages(std::shared_ptr<const std::vector<std::uint8_t>> pdf);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    /// Page `index` (0-based) as a standalone SVG, sized in points as the page is; throws Error
    /// when the PDF cannot be read or has no such page.
    std::string page_svg(std::uint64_t index);

    struct Poppler;

private:
    std::shared_ptr<const std::vector<std::uint8_t>> pdf_;
    std::unique_ptr<Poppler> poppler_;  // opened on the first page asked for
};

}  // namespace tlw::format
