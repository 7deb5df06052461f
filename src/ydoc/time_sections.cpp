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
    std::u32string chars = text_utils::to_chars(text);
    std::u32string_view head = std::u32string_view(chars).substr(0, kPreviewChars);
    s.preview_text = text_utils::to_utf8(text_utils::trim_white(head));
    s.word_count = static_cast<int64_t>(text_utils::count_words(text));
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

std::vector<StateMarkerPosition> locate_state_markers_in_sections(const Doc& doc) {
    std::vector<StateMarkerPosition> out;
    auto root = doc.root(kRootName);
    if (!root) return out;
    uint64_t index = 0;
    bool flow_has_text = false;
    for (const Node& child : root->children()) {
        if (is_time_break(child)) {
            if (index == 0 || flow_has_text) ++index;
            find_state_markers_in(child, index, out);
            ++index;
            flow_has_text = false;
        } else {
            find_state_markers_in(child, index, out);
            std::string text;
            walk_xml_out(child, text);
            if (!text.empty()) flow_has_text = true;
        }
    }
    return out;
}

}  // namespace tlw::ydoc
