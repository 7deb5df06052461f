// Orphan images. JSON is walked with an explicit stack, so a deeply nested document cannot exhaust
// the call stack; text that is not JSON adds nothing.
#include "db/image_orphans.hpp"

#include <limits>
#include <optional>
#include <string>

#include "text_utils/numbers.hpp"

namespace tlw::db {
namespace {

using Json = nlohmann::json;

// A JSON number written without fraction or exponent whose value fits a signed 64-bit integer.
std::optional<std::int64_t> json_integer(const Json& v) {
    // is_number_integer is also true for unsigned values, so these are ruled out here and get
    // their range check below.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        return v.get<std::int64_t>();
    }
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
    }
    return std::nullopt;
}

// The `false` turns exceptions off: malformed text comes back as a discarded value, which becomes
// an empty optional.
std::optional<Json> parse(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// Only a JSON integer counts: 7 is added, while "7", 7.0 and null are passed over. Repeated ids
// collapse in the set.
void add_member(const Json& object, const char* name, std::set<std::int64_t>& ids) {
    auto it = object.find(name);
    if (it != object.end()) {
        if (auto id = json_integer(*it)) {
            ids.insert(*id);
        }
    }
}

// Reads the whole column into memory, so the query is finished before the caller starts parsing.
std::vector<std::string> text_column(Connection& conn, const char* sql) {
    std::vector<std::string> out;
    Statement st(conn, sql);
    while (st.step()) {
        out.push_back(st.text(0));
    }
    return out;
}

}  // namespace

void collect_image_ids_recursive(const Json& value, std::set<std::int64_t>& ids) {
    // Holds pointers into `value`, which must stay unchanged during the walk. For
    // {"a":[{"imageId":5}]} the outer object is popped, then the array, then the inner object,
    // which adds 5. Scalars are popped without effect, and the order of visits does not matter
    // because the result is a set.
    std::vector<const Json*> pending{&value};
    while (!pending.empty()) {
        const Json* v = pending.back();
        pending.pop_back();
        if (v->is_array()) {
            for (const auto& element : *v) {
                pending.push_back(&element);
            }
        } else if (v->is_object()) {
            for (const char* name : {"imageId", "image_id", "image_default_id"}) {
                add_member(*v, name, ids);
            }
            // Members go on the stack whatever their name, so an object stored under "imageId" is
            // searched too.
            for (const auto& [key, member] : v->items()) {
                pending.push_back(&member);
            }
        }
    }
}

// Gathers the ids in use from each store into one set, across all books, then subtracts that set
// from the stored images. A new place that keeps image ids must be added here, or its images will
// be listed as orphans.
std::vector<std::int64_t> list_orphan_images(Connection& conn) {
    std::set<std::int64_t> used;
    for (const char* sql : {"SELECT chapter_image_id FROM chapters WHERE chapter_image_id IS NOT NULL",
                            "SELECT primary_photo_id FROM entities WHERE primary_photo_id IS NOT NULL",
                            "SELECT image_id FROM entity_photos"}) {
        Statement st(conn, sql);
        while (st.step()) {
            used.insert(st.int64(0));
        }
    }

    // Covers both the plain key and the per-book form, such as "book:2:cover_image_id".
    for (const auto& value : text_column(conn,
                                         "SELECT value FROM project_settings WHERE key = 'cover_image_id' "
                                         "OR key LIKE 'book:%:cover_image_id'")) {
        if (auto id = text_utils::parse_int64(value)) {  // as stored: no trimming
            used.insert(*id);
        }
    }

    {
        // Each column is looked up for one member at the top level of its object; ids nested
        // deeper are not collected, unlike in the format pages below. The two columns are parsed
        // apart, so a broken one does not hide the other's id.
        Statement st(conn, "SELECT chapter_headings_json, breaks_json FROM format_profiles");
        while (st.step()) {
            std::string headings = st.text(0);
            std::string breaks = st.text(1);
            if (auto doc = parse(headings); doc && doc->is_object()) {
                add_member(*doc, "image_default_id", used);
            }
            if (auto doc = parse(breaks); doc && doc->is_object()) {
                add_member(*doc, "image_id", used);
            }
        }
    }

    for (const auto& content : text_column(conn, "SELECT content FROM format_pages")) {
        if (content.empty()) {
            continue;
        }
        if (auto doc = parse(content)) {
            collect_image_ids_recursive(*doc, used);
        }
    }

    // Ids sit at nodes[].data.images[]: {"nodes":[{"data":{"images":[4,9]}}]} adds 4 and 9. The
    // shape is checked at each level, and a node that does not fit is skipped while the others are
    // still read.
    for (const auto& data : text_column(conn, "SELECT data FROM flowcharts")) {
        auto doc = parse(data);
        if (!doc || !doc->is_object()) {
            continue;
        }
        auto nodes = doc->find("nodes");
        if (nodes == doc->end() || !nodes->is_array()) {
            continue;
        }
        for (const auto& node : *nodes) {
            if (!node.is_object()) {
                continue;
            }
            auto node_data = node.find("data");
            if (node_data == node.end() || !node_data->is_object()) {
                continue;
            }
            auto images = node_data->find("images");
            if (images == node_data->end() || !images->is_array()) {
                continue;
            }
            for (const auto& element : *images) {
                if (auto id = json_integer(element)) {
                    used.insert(*id);
                }
            }
        }
    }

    std::vector<std::int64_t> orphans;
    Statement st(conn, "SELECT id FROM image_blobs ORDER BY id");
    while (st.step()) {
        std::int64_t id = st.int64(0);
        // With images 1, 2 and 3 stored and 2 and 8 in use, the answer is 1 and 3; an id in use
        // that has no row plays no part.
        if (!used.contains(id)) {
            orphans.push_back(id);
        }
    }
    return orphans;
}

}  // namespace tlw::db
