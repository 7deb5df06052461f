#pragma once
// The EPUB reader for import: the package document found through "META-INF/container.xml", the
// reading order from its spine, and each XHTML content document in that order turned into blocks
// (paragraphs, headings, list items, divisions and block quotations; inline elements set the run
// flags). The first block of every content document starts a page, so that each document can be
// proposed as a chapter. Lenient: an unreadable content document is skipped and a malformed one
// keeps what was read before the fault. A document listed twice in the spine is read once.
#include <string>
#include <string_view>
#include <vector>

#include "import/epub_titles.hpp"
#include "import/import.hpp"

namespace tlw::import {

/// The blocks of the e-book's content documents in reading order; throws Error when the container
/// or the package document is missing, unreadable or (the package) malformed.
std::vector<ImportBlock> read_epub(zip::Reader& archive);

/// The package document's path as the container names it; throws Error when it cannot be located.
std::string opf_path_from_container(std::string_view container);

/// The manifest hrefs of the spine's item references, in reading order; throws Error "opf parse: …"
/// on malformed XML.
std::vector<std::string> parse_opf_spine(std::string_view opf);

/// Appends the blocks of one XHTML content document to `blocks`, each counted in `budget`; fails
/// only when the budget is spent (a fault in the XML ends the document, and the text gathered so
/// far becomes a block). The head's title is compared with `context`: one that repeats a file
/// name, the book's title or the first heading is left out; any other opens the document's blocks.
void parse_xhtml_into_blocks(std::string_view xhtml, std::vector<ImportBlock>& blocks, ImportBudget& budget,
                             const TitleContext& context = {});

/// Text with its references expanded: XML's five names, numeric references and the XHTML named
/// entities; an unknown name stays as written.
std::string resolve_xhtml_text(std::string_view raw);

}  // namespace tlw::import
