/*
 * Decides whether a content document's head title is worth keeping. `package_title` supplies the
 * book's title from the package, and `is_redundant_title` compares a head title with it and with
 * the document's file name and first heading. Both use the same folding, so line wraps make no
 * difference while letter case does.
 */
#include "import/epub_titles.hpp"

#include <array>

#include "import/epub.hpp"
#include "import/import.hpp"
#include "text_utils/ascii.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "xml/reader.hpp"

namespace tlw::import {

namespace {

// Trimmed, with every run of white space made one space: titles are often wrapped over lines.
std::string folded(std::string_view text) {
    std::string out;
    bool space = false;
    for (char32_t c : text_utils::to_chars(text_utils::trim_white(text))) {
        if (text_utils::is_white_space(c)) {
            space = true;
            continue;
        }
        // A space is written only once a further character follows, so "The", a line break and
        // "Sea" give "The Sea".
        if (space) out += ' ';
        space = false;
        text_utils::append_utf8(c, out);
    }
    return out;
}

bool is_file_name(std::string_view title) {
    static constexpr std::array<std::string_view, 3> endings{".xhtml", ".html", ".htm"};
    const std::string lower = text_utils::ascii_lower(title);
    // The title must be longer than the ending: "CH001.XHTML" is a file name, ".html" alone is
    // not.
    for (std::string_view ending : endings)
        if (lower.size() > ending.size() && lower.ends_with(ending)) return true;
    return false;
}

}  // namespace

std::string package_title(std::string_view opf) {
    xml::Reader reader(opf);
    std::string title;
    bool inside = false;
    try {
        for (;;) {
            xml::Event e = reader.next();
            if (e.kind == xml::Kind::eof) break;
            if (e.kind == xml::Kind::start && local_name(e.name) == "title") {
                inside = true;
            } else if (e.kind == xml::Kind::text && inside) {
                title += resolve_xhtml_text(e.text);
            } else if (e.kind == xml::Kind::end && inside) {
                break;
            }
        }
    } catch (const xml::Error&) {
        // Text gathered before a fault is dropped, not returned as half a title.
        return {};
    }
    return folded(title);
}

bool is_redundant_title(std::string_view title, const TitleContext& context) {
    const std::string text = folded(title);
    // Empty text leaves first, so an absent book title or heading cannot match below.
    if (text.empty() || is_file_name(text)) return true;
    return text == folded(context.document_name) || text == folded(context.book_title) ||
           text == folded(context.first_heading);
}

}  // namespace tlw::import
