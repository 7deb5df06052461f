#pragma once
// Time sections of a chapter (flow text and top-level time jumps, numbered in document order)
// and the section each state marker stands in. Both readers number sections identically.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ydoc/doc.hpp"

namespace tlw::ydoc {

/// One section of one chapter.
struct TimeSection {
    int64_t section_index = 0;  // from 0, in document order
    std::string label;          // the time jump's label; empty for a flow section
    bool is_flow = true;        // true for text outside time jumps
    std::string preview_text;   // first 200 characters of the text, then trimmed
    int64_t word_count = 0;     // count_words_in_text of the whole text, the chapter word rule
};

/// A state marker and the index of the section it stands in.
struct StateMarkerPosition {
    int64_t state_id = 0;
    uint64_t section_index = 0;
};

/// The sections of a decoded chapter; never empty.
std::vector<TimeSection> extract_time_sections(const Doc& doc);
/// The state markers of a decoded chapter in document order, numbered like the sections.
std::vector<StateMarkerPosition> locate_state_markers_in_sections(const Doc& doc);
/// The number of sections `extract_time_sections` gives, without reading their texts (indexes 0 to
/// the number less one).
int64_t count_time_sections(const Doc& doc);
/// Appends a position for every state marker with a parsable `stateId` in the node's subtree.
void find_state_markers_in(const Node& node, uint64_t section_index, std::vector<StateMarkerPosition>& out);

/// JSON form; keys keep this order in ordered_json and sort alphabetically in json.
template <class Json>
void to_json(Json& j, const TimeSection& s) {
    j = Json::object();
    j["section_index"] = s.section_index;
    j["label"] = s.label;
    j["is_flow"] = s.is_flow;
    j["preview_text"] = s.preview_text;
    j["word_count"] = s.word_count;
}

}  // namespace tlw::ydoc
