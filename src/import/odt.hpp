#pragma once
// The ODT reader: the style definitions of "styles.xml" and "content.xml" first, then one forward
// pass over "content.xml" giving every paragraph and heading a block. A text piece is formatted by
// what its paragraph style and its open spans resolve to through their parent chains; a paragraph
// starts a page when its own style (not a parent) breaks before the page. Element names are matched
// by their local part; attribute names whole, with the "text:", "style:" and "fo:" prefixes.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.hpp"

namespace tlw::import {

/// The formatting a style contributes.
struct OdtFmt {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool superscript = false;
    bool subscript = false;

    OdtFmt& operator|=(const OdtFmt& other);
    bool operator==(const OdtFmt&) const = default;
};

/// The style tables of a document, keyed by the exact `style:name`.
struct OdtStyles {
    std::map<std::string, OdtFmt, std::less<>> formats;
    std::map<std::string, std::string, std::less<>> parents;
    std::set<std::string, std::less<>> page_break_styles;

    /// The formatting of `name` and at most six ancestors (a cycle of parents ends there too);
    /// callers pass depth 0.
    OdtFmt resolve(std::string_view name, int depth = 0) const;
    /// Takes every entry of `other`, replacing entries of the same name.
    void merge(const OdtStyles& other);
};

/// The styles defined in a styles-bearing document; stops quietly at the first XML fault.
OdtStyles parse_odt_styles(std::string_view xml_text);

/// The blocks of "content.xml" in document order, formatted by the styles of both parts; throws
/// Error when "content.xml" is missing or unreadable (a malformed one keeps the blocks before the fault).
std::vector<ImportBlock> read_odt(zip::Reader& archive);

/// The blocks of a content document under `styles`.
std::vector<ImportBlock> parse_odt_content(std::string_view xml_text, const OdtStyles& styles);

}  // namespace tlw::import
