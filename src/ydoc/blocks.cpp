/*
 * Flattens a document tree into a list of blocks, in one form as ChapterBlock and in another as
 * PdfBlock. blocks_from_bytes loads the bytes and hands each child of the root to a collector,
 * which walks down through containers and appends to a single vector, so blocks come out in
 * document order. The extract functions turn text runs and their attributes into the spans a block
 * holds. Insertions are left out at two levels: whole elements in the collectors, single runs in
 * extract_spans_from_xmltext.
 */
#include "ydoc/blocks.hpp"

#include "base/errors.hpp"
#include "ydoc/text.hpp"

namespace tlw::ydoc {

namespace {

// Null turns a mark off and a boolean speaks for itself. Other values count as on, even 0 or an
// empty object, since there the presence of the mark is what matters.
bool flag_value(const nlohmann::json& v) {
    if (v.is_null() || v.is_discarded()) return false;
    if (v.is_boolean()) return v.get<bool>();
    return true;
}

FmtSpan hard_break_span() {
    FmtSpan span;
    span.text = std::string(kHardBreakText);
    return span;
}

// The kind is tested first, so name() is asked only of elements.
bool is_named(const Node& node, std::string_view name) {
    return node.kind() == NodeKind::Element && node.name() == name;
}

template <class Block, class Collect>
std::vector<Block> blocks_from_bytes(std::span<const uint8_t> bytes, Collect collect) {
    std::vector<Block> out;
    try {
        Doc doc = load_doc(bytes);
        auto root = doc.root(kRootName);
        if (!root) return out;
        for (const Node& child : root->children()) collect(child, out);
    } catch (const Error&) {
        // The failure may come halfway through the walk, with blocks already appended; clearing
        // them makes the result all or nothing. The caller gets the same empty list for bytes that
        // fail to load and for a missing root. Exceptions of other types pass through.
        out.clear();
    }
    return out;
}

}  // namespace

std::vector<FmtSpan> extract_spans_from_xmltext(const Node& text) {
    std::vector<FmtSpan> out;
    for (const Chunk& chunk : text.delta()) {
        // A text node whose runs are all skipped here yields an empty list, which the collectors
        // test for before they make a block of it.
        if (chunk.has("insertion") || !chunk.is_string || chunk.text.empty()) continue;
        FmtSpan span;
        span.text = chunk.text;
        for (const auto& [key, value] : chunk.attributes) {
            // Two names may stand for one mark. If a run carries both, the one visited later
            // decides.
            if (key == "bold" || key == "strong")
                span.bold = flag_value(value);
            else if (key == "italic" || key == "em")
                span.italic = flag_value(value);
            else if (key == "underline")
                span.underline = flag_value(value);
            else if (key == "strike" || key == "s")
                span.strike = flag_value(value);
            else if (key == "superscript")
                span.superscript = flag_value(value);
            else if (key == "subscript")
                span.subscript = flag_value(value);
            else if (key == "textStyle" && value.is_object()) {
                auto size = value.find("fontSize");
                // Only a string is taken: "12pt" is stored, while the number 12 leaves font_size
                // as it was.
                if (size != value.end() && size->is_string()) span.font_size = size->get<std::string>();
                auto family = value.find("fontFamily");
                if (family != value.end() && family->is_string()) span.font_family = family->get<std::string>();
            }
        }
        out.push_back(std::move(span));
    }
    return out;
}

std::vector<FmtSpan> extract_spans_from_element(const Node& element) {
    std::vector<FmtSpan> out;
    for (const Node& child : element.children()) {
        const NodeKind kind = child.kind();
        // A node of this kind ends the reading: spans gathered before it are kept, and children
        // after it are not read. Elements other than hardBreak are passed over together with their
        // text.
        if (kind == NodeKind::Other) break;
        if (kind == NodeKind::Text) {
            auto spans = extract_spans_from_xmltext(child);
            out.insert(out.end(), std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
        } else if (is_named(child, "hardBreak")) {
            out.push_back(hard_break_span());
        }
    }
    return out;
}

Align read_block_align(const Node& element) {
    auto align = element.attribute_text("textAlign");
    // A missing value and an unknown one both give 0, as does "left".
    if (!align) return 0;
    if (*align == "center") return 1;
    if (*align == "right") return 2;
    if (*align == "justify") return 3;
    return 0;
}

// Each listItem child gives one entry, even when it has no spans, so an entry's index is the
// item's place among the listItem children.
std::vector<std::vector<FmtSpan>> extract_list_items(const Node& list) {
    std::vector<std::vector<FmtSpan>> items;
    for (const Node& child : list.children()) {
        if (!is_named(child, "listItem")) continue;
        std::vector<FmtSpan> item;
        for (const Node& part : child.children()) {
            if (part.kind() == NodeKind::Other) break;
            if (part.kind() != NodeKind::Element) continue;
            auto spans = extract_spans_from_element(part);
            // Parts of an item are joined into one run of spans, with a space only between parts
            // that have content: "a", an empty part and "b" give "a", " ", "b".
            if (!item.empty() && !spans.empty()) {
                FmtSpan space;
                space.text = " ";
                item.push_back(std::move(space));
            }
            item.insert(item.end(), std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
        }
        items.push_back(std::move(item));
    }
    return items;
}

void collect_blocks_from_node(const Node& node, std::vector<ChapterBlock>& out) {
    switch (node.kind()) {
        case NodeKind::Text: {
            auto spans = extract_spans_from_xmltext(node);
            // Text standing outside a paragraph becomes a paragraph of its own with alignment 0,
            // unless it has no spans.
            if (!spans.empty()) out.push_back(ChapterBlock{ChapterBlock::Kind::Paragraph, std::move(spans), 0});
            return;
        }
        case NodeKind::Fragment:
            for (const Node& child : node.children()) collect_blocks_from_node(child, out);
            return;
        case NodeKind::Other: return;
        case NodeKind::Element: break;
    }
    // Tested before the name, so an inserted container is dropped with everything beneath it.
    if (is_inserted_block(node)) return;
    const std::string_view name = node.name();
    if (name == "paragraph") {
        // Unlike bare text, a paragraph element without spans still gives a block, so empty
        // paragraphs are kept.
        out.push_back(
            ChapterBlock{ChapterBlock::Kind::Paragraph, extract_spans_from_element(node), read_block_align(node)});
    } else if (name == "horizontalRule") {
        out.push_back(ChapterBlock{ChapterBlock::Kind::Separator, {}, 0});
    } else if (name == "noteMarker" || name == "stateMarker") {
        return;
    } else {
        // Headings and lists have no case of their own here, so the walk goes down into them: each
        // text node directly in a heading becomes a paragraph, and paragraphs inside list items
        // come out as ordinary ones.
        for (const Node& child : node.children()) collect_blocks_from_node(child, out);
    }
}

// Walks the tree as collect_blocks_from_node does, but keeps a heading or a list together as one
// block.
void collect_pdf_blocks_from_node(const Node& node, std::vector<PdfBlock>& out) {
    switch (node.kind()) {
        case NodeKind::Text: {
            auto spans = extract_spans_from_xmltext(node);
            if (!spans.empty()) out.push_back(PdfBlock{PdfBlock::Kind::Paragraph, std::move(spans), 0, {}});
            return;
        }
        case NodeKind::Fragment:
            for (const Node& child : node.children()) collect_pdf_blocks_from_node(child, out);
            return;
        case NodeKind::Other: return;
        case NodeKind::Element: break;
    }
    if (is_inserted_block(node)) return;
    const std::string_view name = node.name();
    // A heading keeps its alignment and line breaks this way, but nothing in the block tells it
    // from a paragraph.
    if (name == "paragraph" || name == "heading") {
        out.push_back(
            PdfBlock{PdfBlock::Kind::Paragraph, extract_spans_from_element(node), read_block_align(node), {}});
    } else if (name == "bulletList") {
        // The items go into the block's last field and the walk does not go down into the list, so
        // their paragraphs do not appear a second time as blocks.
        out.push_back(PdfBlock{PdfBlock::Kind::BulletList, {}, 0, extract_list_items(node)});
    } else if (name == "orderedList") {
        out.push_back(PdfBlock{PdfBlock::Kind::OrderedList, {}, 0, extract_list_items(node)});
    } else if (name == "horizontalRule") {
        out.push_back(PdfBlock{PdfBlock::Kind::Rule, {}, 0, {}});
    } else if (name == "noteMarker" || name == "stateMarker") {
        return;
    } else {
        for (const Node& child : node.children()) collect_pdf_blocks_from_node(child, out);
    }
}

std::vector<ChapterBlock> extract_chapter_blocks_from_bytes(std::span<const uint8_t> bytes) {
    return blocks_from_bytes<ChapterBlock>(bytes, collect_blocks_from_node);
}

// A list of two items comes out as one block with two entries, where the chapter form gives a
// block for each paragraph inside them.
std::vector<PdfBlock> extract_pdf_blocks_from_bytes(std::span<const uint8_t> bytes) {
    return blocks_from_bytes<PdfBlock>(bytes, collect_pdf_blocks_from_node);
}

}  // namespace tlw::ydoc
