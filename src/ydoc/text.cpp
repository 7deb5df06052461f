/*
 * Turns a decoded chapter into plain text and counts its words. The recursion goes from fragments
 * and elements down to text nodes, where the item list is read left to right and tracked
 * insertions are left out. has_text follows the same path as walk_xml_out but stops at the first
 * text, so the two must apply the same skipping rules. Word counting is separate and works on any
 * UTF-8 text.
 */
#include "ydoc/text.hpp"

#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "ydoc/store.hpp"

namespace tlw::ydoc {

using detail::Branch;
using detail::ContentKind;
using detail::Item;
using detail::TypeRef;

namespace {

// Appends the string chunks of a text node that are not tracked insertions. Only the
// "insertion" key matters here, so the formatting state is one flag.
void append_text_node(const Branch& text, std::string& out) {
    const detail::Store& s = *text.store;
    auto key = s.intern_index.find("insertion");
    // Format items hold keys from the same intern table, so comparing pointers is enough; a null
    // pointer means the key was never interned.
    const std::string* insertion = key == s.intern_index.end() ? nullptr : key->second;
    bool inserted = false;
    for (const Item* it = text.start; it; it = it->right) {
        if (it->deleted) continue;
        if (it->kind == ContentKind::String) {
            if (!inserted) out.append(s.text, it->off, it->bytes);
        } else if (it->kind == ContentKind::Format) {
            const detail::FormatEntry& f = s.formats[it->off];
            // A non-null value opens a tracked insertion and null closes it: "a", insertion {},
            // "b", insertion null, "c" gives "ac".
            if (f.key == insertion) inserted = !f.is_null();
        }
    }
}

bool text_node_has_text(const Branch& text) {
    const detail::Store& s = *text.store;
    auto key = s.intern_index.find("insertion");
    const std::string* insertion = key == s.intern_index.end() ? nullptr : key->second;
    bool inserted = false;
    for (const Item* it = text.start; it; it = it->right) {
        if (it->deleted) continue;
        if (it->kind == ContentKind::String) {
            // Zero-byte strings are passed over because append_text_node would add nothing for
            // them.
            if (!inserted && it->bytes > 0) return true;
        } else if (it->kind == ContentKind::Format) {
            const detail::FormatEntry& f = s.formats[it->off];
            if (f.key == insertion) inserted = !f.is_null();
        }
    }
    return false;
}

}  // namespace

bool has_text(const Node& node) {
    switch (node.kind()) {
        case NodeKind::Element:
            // Checked before the children, so one tracked paragraph mark hides the whole subtree,
            // including text with no insertion mark of its own.
            if (is_inserted_block(node)) return false;
            [[fallthrough]];
        case NodeKind::Fragment:
            for (const Node& child : node.children()) {
                if (has_text(child)) return true;
            }
            return false;
        case NodeKind::Text: return text_node_has_text(*node.branch());
        case NodeKind::Other: return false;
    }
    return false;
}

bool is_inserted_block(const Node& element) {
    if (element.kind() != NodeKind::Element) return false;
    auto text = element.attribute_text("dataTracked");
    return text && text->find("paragraphInserted") != std::string::npos;
}

void walk_xml_out(const Node& node, std::string& out) {
    switch (node.kind()) {
        case NodeKind::Element:
            if (is_inserted_block(node)) return;
            [[fallthrough]];
        case NodeKind::Fragment:
            for (const Node& child : node.children()) walk_xml_out(child, out);
            return;
        case NodeKind::Text: append_text_node(*node.branch(), out); return;
        case NodeKind::Other: return;
    }
}

std::string extract_text_with_breaks(const Doc& doc) {
    std::string out;
    auto root = doc.root(kRootName);
    if (!root) return out;
    bool taken = false;
    for (const Node& child : root->children()) {
        if (child.kind() == NodeKind::Element && is_inserted_block(child)) continue;
        // The separator depends on the text so far, not on the block to come: blocks "A", "" and
        // "B" give "A", four line feeds, "B".
        if (taken && !out.empty()) out += "\n\n";
        walk_xml_out(child, out);
        taken = true;
    }
    return out;
}

uint64_t count_words_in_text(std::string_view text) {
    // Decoded in place, as text_utils::to_chars reads it (a damaged byte is one U+FFFD): a copy of
    // a chapter in code points would be four times its size.
    uint64_t words = 0;
    bool in_piece = false;
    bool piece_counts = false;
    for (size_t at = 0; at < text.size();) {
        const text_utils::Utf8Char decoded = text_utils::decode_utf8(text, at);
        // A damaged byte advances by one, so the loop moves on and finishes.
        at += decoded.valid ? decoded.length : 1;
        const char32_t c = decoded.code_point;
        const bool alnum = text_utils::is_letter(c) || text_utils::is_digit(c);
        const bool joiner = c == U'\'' || c == U'-' || c == U'\u2019';
        if (alnum || joiner) {
            if (!in_piece) {
                in_piece = true;
                piece_counts = false;
            }
            // A piece counts at its first letter or digit: "it's" is one word, "-a-b" is one, and
            // "--" is none.
            if (alnum && !piece_counts) {
                piece_counts = true;
                ++words;
            }
        } else {
            in_piece = false;
        }
    }
    return words;
}

}  // namespace tlw::ydoc
