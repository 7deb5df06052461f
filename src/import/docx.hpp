#pragma once
// The DOCX reader: the main document part "word/document.xml" in one forward pass, one block per
// paragraph element with its paragraph style, its runs' direct formatting and the page breaks
// before it. No other part of the package is opened, so formatting from styles is not seen.
// Element names are matched as written, with the "w:" prefix word processors use.
#include <span>
#include <string_view>
#include <vector>

#include "import/import.hpp"

namespace tlw::import {

/// The blocks of "word/document.xml" in document order; throws Error on a missing or unreadable
/// part and on malformed XML.
std::vector<ImportBlock> read_docx(zip::Reader& archive);

/// The blocks of the text of a main document part; throws Error on malformed XML.
std::vector<ImportBlock> parse_docx_document(std::string_view xml_text);

/// Sets the run flag that the element `name` met inside a run stands for; other names change nothing.
void apply_run_prop(std::string_view name, std::span<const xml::Attribute> attributes, ImportRun& run);

/// Whether a toggle property (bold, italic ...) is on: on without a `w:val`, off for "0", "off",
/// "none" and "false", on for any other value.
bool docx_toggle_on(std::span<const xml::Attribute> attributes);

}  // namespace tlw::import
