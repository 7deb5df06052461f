/*
 * Gathers one entity's mentions in a chapter into passages with each mention marked.
 * reference_terms lists the texts to search for; group_references takes the mentions, which must
 * be sorted by start and not overlap, fixes the groups as index ranges and then builds one
 * reference from each.
 */
#include "scanner/references.hpp"

#include <algorithm>
#include <unordered_map>

#include "scanner/window.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::scanner {

std::vector<SearchTerm> reference_terms(const db::Entity& e) {
    std::vector<SearchTerm> out;
    out.push_back(SearchTerm{e.name, e.entity_type, e.color, e.name, e.id});
    for (const std::string& alias : e.aliases) out.push_back(SearchTerm{e.name, e.entity_type, e.color, alias, e.id});
    return out;
}

std::vector<EntityReference> group_references(std::int64_t chapter_id, const std::string& chapter_title,
                                              std::u32string_view chars, const std::vector<Mention>& mentions) {
    const std::size_t n = chars.size();
    auto text = [&](std::size_t from, std::size_t to) { return text_utils::to_utf8(chars.substr(from, to - from)); };

    // Groups as [first, last] mention indexes: a mention joins while its reach touches the group's.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    std::size_t group_end = 0;
    for (std::size_t i = 0; i < mentions.size(); ++i) {
        // The test keeps the unsigned subtraction from wrapping. With a reach of 150, a mention
        // ending at 205 reaches 355, so one starting at 505 joins its group and one at 506 opens
        // another.
        const std::size_t reach_start = mentions[i].start > kContextReach ? mentions[i].start - kContextReach : 0;
        const std::size_t reach_end = std::min(n, mentions[i].end + kContextReach);
        if (!groups.empty() && reach_start <= group_end) {
            groups.back().second = i;
            group_end = std::max(group_end, reach_end);
        } else {
            groups.emplace_back(i, i);
            group_end = reach_end;
        }
    }

    std::vector<EntityReference> out;
    std::unordered_map<std::string, std::size_t> tally;  // lowercased text -> mentions of earlier groups
    for (const auto& [first_i, last_i] : groups) {
        const Mention& first = mentions[first_i];
        const Mention& last = mentions[last_i];
        // Mentions never overlap, so the last one ends last and the group's reach is the window's.
        const Window w = cut_window(chars, first.start, last.end, {.before = kContextReach, .after = kContextReach});
        EntityReference r;
        r.chapter_id = chapter_id;
        r.chapter_title = chapter_title;
        r.matched_text = text(first.start, first.end);
        r.context = text(w.begin, w.end);
        for (std::size_t i = first_i; i <= last_i; ++i) {
            const Mention& m = mentions[i];
            // Offsets are relative to the passage: if it begins at 50, a mention at [200, 205)
            // gets offset 150 and length 5.
            r.highlights.push_back(SnippetHighlight{m.start - w.begin, m.end - m.start, text(m.start, m.end)});
        }
        r.position = first.start;
        // The count is read before this group is added. A group of three led by "Anna" adds 3
        // under "anna", whatever texts the other two matched, so a later group led by "ANNA" gets
        // occurrence 3.
        std::size_t& seen = tally[text_utils::lower_full(r.matched_text)];
        r.occurrence = seen;
        seen += last_i - first_i + 1;
        r.anchor = text(first.start > kAnchorReach ? first.start - kAnchorReach : 0, first.end);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace tlw::scanner
