#pragma once
// Which document titles of an e-book are worth keeping as text. Every XHTML content document
// carries a <title> in its head; many tools fill it with the file's own name ("ch001.xhtml"), the
// book's title or the chapter heading that the body repeats. Only a title that says something the
// body does not is kept as a paragraph of the import.
#include <string>
#include <string_view>

namespace tlw::import {

/// What a content document's title is compared with.
struct TitleContext {
    std::string_view document_name;  // the entry's file name, without its folder
    std::string_view book_title;     // the package's dc:title, trimmed; empty when none
    std::string_view first_heading;  // the text of the document's first h1 to h6; empty when none
};

/// The package document's first dc:title, trimmed; empty when it has none or cannot be read.
std::string package_title(std::string_view opf);

/// True when `title` (a document's head title) adds nothing: it is empty, only a file name (it
/// ends in .xhtml, .html or .htm, or is the document's own file name), the book's title, or the
/// text of the document's first heading. Compared after trimming and folding runs of white space.
bool is_redundant_title(std::string_view title, const TitleContext& context);

}  // namespace tlw::import
