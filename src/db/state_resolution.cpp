/*
 * Finds which facts hold for an entity at a given order value. Each of its markers gets an order
 * value, those past the target are dropped, and the rest are sorted and folded into one value per
 * key. The ranked list points into the marker vector, so that vector must not change before the
 * fold ends.
 */
#include "db/state_resolution.hpp"

#include <algorithm>

#include "db/state_markers.hpp"

namespace tlw::db {

std::int64_t default_order_value(std::int64_t sort_order, std::int64_t section_index) {
    // Unsigned arithmetic wraps where signed overflow would be undefined. Sort order 3 with
    // section 2 gives 3002.
    const auto wrapped = static_cast<std::uint64_t>(sort_order) * 1000u + static_cast<std::uint64_t>(section_index);
    return static_cast<std::int64_t>(wrapped);
}

std::optional<std::int64_t> chapter_sort_order(Connection& conn, std::int64_t chapter_id) {
    try {
        return query_int64(conn, "SELECT sort_order FROM chapters WHERE id = ?1", chapter_id);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

ResolvedEntityState resolve_entity_state(Connection& conn, std::int64_t entity_id, const MarkerPositions& positions,
                                         const OrderMap& order, std::int64_t target_order) {
    std::vector<StateMarker> markers = get_entity_markers(conn, entity_id);

    struct Ranked {
        std::int64_t order;
        const StateMarker* marker;
    };
    std::vector<Ranked> kept;
    for (const auto& marker : markers) {
        std::int64_t value = 0;
        if (auto pos = positions.find(marker.id); pos != positions.end()) {
            auto it = order.find(pos->second);
            value = it != order.end() ? it->second : 0;
        } else {
            // The node is gone from the live text: the marker counts from the start of its chapter.
            value = default_order_value(chapter_sort_order(conn, marker.chapter_id).value_or(0), 0);
        }
        // The bound is inclusive: with a target of 2001, a marker at 2001 stays and one at 2002
        // goes.
        if (value <= target_order) {
            kept.push_back(Ranked{value, &marker});
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) { return a.order < b.order; });

    std::map<std::string, std::string> facts;
    for (const auto& r : kept) {
        for (const auto& v : r.marker->values) {
            if (v.value_type == "fact" && !v.fact_key.empty()) {
                // Assignment overwrites, so of one key set at 1000 and again at 2001 the later
                // value remains.
                facts[v.fact_key] = v.fact_value;
            }
        }
    }
    ResolvedEntityState out;
    out.facts.reserve(facts.size());
    for (auto& [key, value] : facts) {
        out.facts.push_back(ResolvedFact{key, value});
    }
    return out;
}

}  // namespace tlw::db
