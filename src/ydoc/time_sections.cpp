#include "ydoc/time_sections.hpp"

#include "text_utils/numbers.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"
#include "ydoc/text.hpp"

namespace tlw::ydoc {

namespace {

constexpr size_t kPreviewChars = 200;

bool is_time_break(const Node& node) { return node.kind() == NodeKind::Element && node.name() == "timeBreak"; }

void make_section(std::vector<TimeSection>& out, const std::string& text, std::string label, bool is_flow) {
    TimeSection s;
    s.section_index = static_cast<int64_t>(out.size());
    s.label = std::move(label);
    s.is_flow = is_flow;
    // Only the preview's characters are decoded: a section may hold a whole chapter.
    size_t end = 0;
    for (size_t n = 0; n < kPreviewChars && end < text.size(); ++n) {
        const text_utils::Utf8Char c = text_utils::decode_utf8(text, end);
        end += c.valid ? c.length : 1;
    }
    const std::u32string head = text_utils::to_chars(std::string_view(text).substr(0, end));
    s.preview_text = text_utils::to_utf8(text_utils::trim_white(head));
    // The chapter's own word rule, so that a chapter of one section shows the figure of its
    // chapter row and the editor's status bar.
    s.word_count = static_cast<int64_t>(count_words_in_text(text));
    out.push_back(std::move(s));
}

}  // namespace

std::vector<TimeSection> extract_time_sections(const Doc& doc) {
    std::vector<TimeSection> out;
    auto root = doc.root(kRootName);
    if (!root) {
        make_section(out, "", "", true);
        return out;
    }
    std::string flow;
    for (const Node& child : root->children()) {
        if (is_time_break(child)) {
            if (!flow.empty() || out.empty()) make_section(out, flow, "", true);
            flow.clear();
            std::string text;
            for (const Node& inner : child.children()) {
                if (!text.empty()) text += ' ';
                walk_xml_out(inner, text);
            }
            make_section(out, text, child.attribute_text("label").value_or(""), false);
        } else if (child.kind() == NodeKind::Element) {
            if (!flow.empty()) flow += ' ';
            walk_xml_out(child, flow);
        } else {
            walk_xml_out(child, flow);
        }
    }
    if (!flow.empty() || out.empty()) make_section(out, flow, "", true);
    return out;
}

void find_state_markers_in(const Node& node, uint64_t section_index, std::vector<StateMarkerPosition>& out) {
    const NodeKind kind = node.kind();
    if (kind == NodeKind::Element && node.name() == "stateMarker") {
        if (auto text = node.attribute_text("stateId")) {
            if (auto id = text_utils::parse_int64(*text)) out.push_back(StateMarkerPosition{*id, section_index});
        }
    }
    if (kind != NodeKind::Element && kind != NodeKind::Fragment) return;
    for (const Node& child : node.children()) find_state_markers_in(child, section_index, out);
}

namespace {

// Numbers the top-level blocks as extract_time_sections cuts them, without their texts: calls
// visit(block, section index) for each and answers the number of sections. A time break first
// moves on when it is the first block or the flow stretch before it holds text (that stretch is a
// section of its own), takes the index, and moves on again; other blocks take the running index, so
// a block of an empty stretch shares the index of the time break that follows it.
template <class Visit>
uint64_t number_blocks(const Node& root, Visit visit) {
    uint64_t index = 0;
    bool flow_has_text = false;
    for (const Node& child : root.children()) {
        if (is_time_break(child)) {
            if (index == 0 || flow_has_text) ++index;
            visit(child, index);
            ++index;
            flow_has_text = false;
        } else {
            visit(child, index);
            if (!flow_has_text && has_text(child)) flow_has_text = true;
        }
    }
    return index == 0 || flow_has_text ? index + 1 : index;
}

}  // namespace

std::vector<StateMarkerPosition> locate_state_markers_in_sections(const Doc& doc) {
    std::vector<StateMarkerPosition> out;
    auto root = doc.root(kRootName);
    if (!root) return out;
    number_blocks(*root, [&out](const Node& block, uint64_t index) { find_state_markers_in(block, index, out); });
    return out;
}

int64_t count_time_sections(const Doc& doc) {
    auto root = doc.root(kRootName);
    if (!root) return 1;
    return static_cast<int64_t>(number_blocks(*root, [](const Node&, uint64_t) {}));
}

}  // namespace tlw::ydoc
