/*
 * Turns the mentions of two entities in one chapter into hits, each with its passage cut out as
 * UTF-8. Mentions arrive as character offsets; relationship_hits compares the gaps between them,
 * takes the passage edges from cut_window and copies the pieces through a Slicer built once per
 * call. Hits are appended to the caller's vector, which sort_by_distance can then order.
 */
#include "scanner/relationships.hpp"

#include <algorithm>

#include "scanner/window.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::scanner {

namespace {

// Pieces of a text by character offsets, cut from its UTF-8 form: a wide "near" search answers
// megabytes of passages, and copying bytes beats encoding each passage afresh.
class Slicer {
public:
    explicit Slicer(std::u32string_view chars) : utf8_(text_utils::to_utf8(chars)) {
        // Entry i is the byte where character i begins, and one extra entry holds the total, so
        // that a slice may end at chars.size(). For "aé€b" the entries are 0, 1, 3, 6, 7, and
        // slice (1, 3) copies the five bytes from 1 up to 6.
        offsets_.reserve(chars.size() + 1);
        std::size_t at = 0;
        for (char32_t c : chars) {
            offsets_.push_back(at);
            at += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
        offsets_.push_back(at);
    }
    std::string operator()(std::size_t from, std::size_t to) const {
        return utf8_.substr(offsets_[from], offsets_[to] - offsets_[from]);
    }

private:
    std::string utf8_;
    std::vector<std::size_t> offsets_;
};

}  // namespace

json to_json(RelationshipResult&& r) {
    json out = json::object();
    out["chapter_id"] = r.chapter_id;
    out["chapter_title"] = std::move(r.chapter_title);
    out["lead_in"] = std::move(r.lead_in);
    out["middle"] = std::move(r.middle);
    out["lead_out"] = std::move(r.lead_out);
    out["entity_a_match"] = std::move(r.entity_a_match);
    out["entity_b_match"] = std::move(r.entity_b_match);
    out["distance"] = r.distance;
    out["char_position"] = r.char_position;
    return out;
}

void relationship_hits(std::int64_t chapter_id, const std::string& chapter_title, std::u32string_view chars,
                       const std::vector<Mention>& a, const std::vector<Mention>& b, std::string_view search_type,
                       std::uint64_t max_distance, std::vector<RelationshipResult>& out) {
    // Only an empty `a` ends the call here: with `b` empty, "without" still reports every A
    // mention.
    if (a.empty()) return;
    const Slicer text(chars);

    if (search_type == "near") {
        for (const Mention& ma : a) {
            for (const Mention& mb : b) {
                const Mention* earlier = nullptr;
                const Mention* later = nullptr;
                // Each order test comes before its subtraction, as the unsigned difference would
                // otherwise wrap to a huge gap. A at [10, 15) and B at [20, 24) give 5, touching
                // mentions give 0, and overlapping ones fail both tests.
                if (mb.start >= ma.end && mb.start - ma.end <= max_distance) {
                    earlier = &ma;
                    later = &mb;
                } else if (ma.start >= mb.end && ma.start - mb.end <= max_distance) {
                    earlier = &mb;
                    later = &ma;
                } else {
                    continue;
                }
                const std::size_t lead_start =
                    cut_window(chars, earlier->start, earlier->end, {.before = kNearWindow}).begin;
                // The bound holds the split at or before the later mention, since the middle piece
                // is cut from `split` to later->start and its length is an unsigned difference.
                const std::size_t split =
                    cut_window(chars, earlier->start, earlier->end, {.after = kNearWindow, .bound = later->start}).end;
                const std::size_t lead_end = cut_window(chars, later->start, later->end, {.after = kNearWindow}).end;
                // The matched texts keep their A and B roles even when B comes first; position and
                // distance follow the order in the text.
                out.push_back(RelationshipResult{chapter_id, chapter_title, text(lead_start, split),
                                                 text(split, later->start), text(later->start, lead_end),
                                                 text(ma.start, ma.end), text(mb.start, mb.end),
                                                 later->start - earlier->end, earlier->start});
            }
        }
    } else if (search_type == "without") {
        for (const Mention& ma : a) {
            const bool near_b = std::any_of(b.begin(), b.end(), [&](const Mention& mb) {
                // An overlap counts as gap 0, so it rules the A mention out under any
                // max_distance.
                const std::size_t gap = mb.start >= ma.end   ? mb.start - ma.end
                                        : ma.start >= mb.end ? ma.start - mb.end
                                                             : 0;
                return gap <= max_distance;
            });
            if (near_b) continue;
            const Window w = cut_window(chars, ma.start, ma.end, {.before = kWithoutWindow, .after = kWithoutWindow});
            out.push_back(RelationshipResult{chapter_id, chapter_title, text(w.begin, w.end), "", "",
                                             text(ma.start, ma.end), "", 0, ma.start});
        }
    }
}

void sort_by_distance(std::vector<RelationshipResult>& hits) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RelationshipResult& x, const RelationshipResult& y) { return x.distance < y.distance; });
}

}  // namespace tlw::scanner
