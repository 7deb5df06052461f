#pragma once
// The plain text of a chapter and the word rule of the word-count command.
#include <cstdint>
#include <string>
#include <string_view>

#include "ydoc/doc.hpp"

namespace tlw::ydoc {

/// Appends the node's plain text: children run together with no separator, leaf elements and
/// tracked insertions add nothing, an inserted block adds nothing at all.
void walk_xml_out(const Node& node, std::string& out);

/// True when `walk_xml_out` would append something; stops at the first character.
bool has_text(const Node& node);

/// True when the element has a `dataTracked` attribute whose text contains "paragraphInserted".
bool is_inserted_block(const Node& element);

/// The chapter's plain text: top-level blocks joined by two line feeds once text exists.
std::string extract_text_with_breaks(const Doc& doc);

/// Words by the word-count command's rule: pieces between separators (anything but letters,
/// digits, U+0027, U+002D and U+2019) that hold at least one letter or digit.
uint64_t count_words_in_text(std::string_view text);

}  // namespace tlw::ydoc
