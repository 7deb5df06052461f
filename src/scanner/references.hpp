#pragma once
// Entity references: every mention of one entity in a chapter, mentions close together gathered
// into one reference whose passage shows them all, each marked by a highlight.
//
// Records: `EntityReference` (a group of mentions: its passage, highlights, place, how many earlier
// mentions of the chapter share its text, and an anchor to find it again) and `SnippetHighlight`.
//
// Invariants: positions count characters of the chapter's plain text. Each mention reaches
// `kContextReach` characters to each side; consecutive mentions whose reaches overlap or touch form
// one group, so two mentions up to 300 characters apart share a passage. The terms are the name
// and the aliases exactly as stored (untrimmed), unlike `build_terms_filtered`; an empty one still
// matches nothing.
//
// Never: touches the database or fails on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/entities.hpp"
#include "scanner/scanner.hpp"
#include "scanner/window.hpp"

namespace tlw::scanner {

struct SnippetHighlight {
    std::size_t offset = 0;  // from the passage's first character
    std::size_t length = 0;
    std::string matched_text;
};
json to_json(const SnippetHighlight& r);

struct EntityReference {
    std::int64_t chapter_id = 0;
    std::string chapter_title;
    std::string matched_text;  // the group's first mention, in the text's own case
    std::string context;       // the group's passage
    std::vector<SnippetHighlight> highlights;
    std::size_t position = 0;    // the first mention's start
    std::size_t occurrence = 0;  // mentions of earlier groups of the chapter counted under the same text
    std::string anchor;          // up to 25 characters before the first mention, and the mention
};

json to_json(const EntityReference& reference);

/// The entity's terms for its references: its name, then each alias as stored, in order.
std::vector<SearchTerm> reference_terms(const db::Entity& entity);

/// The references of one chapter from its `mentions` (in order of start) in `chars`.
std::vector<EntityReference> group_references(std::int64_t chapter_id, const std::string& chapter_title,
                                              std::u32string_view chars, const std::vector<Mention>& mentions);

}  // namespace tlw::scanner
