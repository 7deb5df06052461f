#pragma once
// The "tlw" URL scheme: the page preview loads each page of the last compiled book as an SVG image
// from "tlw://localhost/preview/page/{index}.svg" (any query, such as the "?v=" cache breaker, is
// ignored). Pages come from the document kept in FormatState for the open project; each answer is
// built anew from whatever document is kept at that moment, and page answers forbid caching. A
// document typeset for a project that was closed since (even one reopened, or a new file at its
// path) is never shown.
//
// Answers: 200 with the SVG; 404 "Not found" for any other path (only the content type as header);
// 500 with the error text while no document of the open project is kept (none typeset since it was
// opened, no project open, or an e-book profile compiled last), for an index past the last page or
// a poisoned lock.
// Failures also go to standard error as one line each.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/schemes/scheme.hpp"

namespace tlw {

/// Handles one request; never throws.
SchemeResponse serve_preview_page(const States& s, const SchemeRequest& request);

/// The page index named by a URI path: "/preview/page/" then an unsigned decimal number with any
/// number of ".svg" endings; none otherwise.
std::optional<std::uint64_t> preview_page_index(std::string_view path);

/// The SVG of page `index` of the document kept for the open project. Throws Error("No compiled
/// document") when none is kept, Error("Page index out of range") or the poisoned-lock error.
std::string render_page_svg(const States& s, std::uint64_t index);

}  // namespace tlw
