// Every fixture document read by this module must give exactly what yjs itself read back from the
// same bytes: the plain text, and the whole element tree with attributes and text deltas.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "ydoc/ydoc.hpp"

namespace tlw::ydoc {
namespace {

using nlohmann::json;

// Rebuilds each loaded document as JSON in the shape of the expected files and compares it with
// what yjs recorded. tree_json walks the children of the root and node_json recurses through
// elements and fragments down to text deltas. first_difference then reduces two trees to the path
// of one mismatch, so a failure names a place rather than dumping both trees. The manuscript test
// compares plain text only.
json node_json(const Node& node) {
    switch (node.kind()) {
        case NodeKind::Element: {
            json attrs = json::object();
            for (const auto& [k, v] : node.attributes()) attrs[k] = v;
            json children = json::array();
            for (const Node& c : node.children()) children.push_back(node_json(c));
            return json{{"element", std::string(node.name())}, {"attrs", attrs}, {"children", children}};
        }
        case NodeKind::Text: {
            json delta = json::array();
            for (const Chunk& chunk : node.delta()) {
                json op = chunk.is_string ? json{{"insert", chunk.text}} : json{{"embed", chunk.embed}};
                // The key is left out when there are no attributes, because first_difference
                // counts a key present on one side only as a mismatch, even if its value is an
                // empty object.
                if (!chunk.attributes.empty()) {
                    json attrs = json::object();
                    for (const auto& [k, v] : chunk.attributes) attrs[k] = v;
                    op["attributes"] = attrs;
                }
                delta.push_back(op);
            }
            return json{{"delta", delta}};
        }
        case NodeKind::Fragment: {
            json children = json::array();
            for (const Node& c : node.children()) children.push_back(node_json(c));
            return json{{"fragment", true}, {"children", children}};
        }
        case NodeKind::Other: return json{{"other", true}};
    }
    return nullptr;
}

// A document without the root gives an empty array, the same as a root with no children.
json tree_json(const Doc& doc) {
    json out = json::array();
    if (auto root = doc.root(kRootName))
        for (const Node& c : root->children()) out.push_back(node_json(c));
    return out;
}

// Path to the first difference, numbers compared by value (7 and 7.0 are equal).
std::string first_difference(const json& a, const json& b, const std::string& path = "$") {
    if (a == b) return {};
    if (a.is_array() && b.is_array()) {
        // Shared elements are compared first, so the size message appears only when the shorter
        // array is a prefix of the longer. For example [1,2] against [1,3] gives "$[1]: 2 vs 3",
        // while [1] against [1,2] gives "$: array sizes 1 vs 2".
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            auto d = first_difference(a[i], b[i], path + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        return path + ": array sizes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    }
    if (a.is_object() && b.is_object()) {
        for (const auto& [k, v] : a.items()) {
            if (!b.contains(k)) return path + "." + k + ": missing on the yjs side";
            auto d = first_difference(v, b[k], path + "." + k);
            if (!d.empty()) return d;
        }
        // The first loop sees only the keys of a, so keys that exist in b alone need this second
        // pass.
        for (const auto& [k, v] : b.items())
            if (!a.contains(k)) return path + "." + k + ": missing on our side";
    }
    // Reached for unequal scalars and for values of different types; each dump is cut at 300
    // characters to keep the message readable.
    return path + ": " + a.dump().substr(0, 300) + " vs " + b.dump().substr(0, 300);
}

TEST(YdocOracle, EveryFixtureReadsLikeYjs) {
    json index = json::parse(testing::read_text(testing::ydoc_fixture_dir() / "index.json"));
    // Guards against a truncated index, with which the loop below would pass after checking little
    // or nothing.
    ASSERT_GT(index.size(), 20u);
    for (const auto& entry : index) {
        const std::string name = entry.get<std::string>();
        SCOPED_TRACE(name);
        const auto bytes = testing::fixture_bytes(name);
        const json expected = testing::fixture_expected(name);
        Doc doc = load_doc(bytes);
        EXPECT_EQ(extract_text_with_breaks(doc), expected["text"].get<std::string>());
        // Our tree goes first and the yjs tree second, since the "missing on" messages of
        // first_difference depend on that order.
        EXPECT_EQ(first_difference(tree_json(doc), expected["tree"]), "");
    }
}

TEST(YdocOracle, ManuscriptChaptersReadLikeYjs) {
    const auto dir = testing::ydoc_fixture_dir() / "manuscript";
    for (int chapter = 0; chapter < 60; ++chapter) {
        char name[32];
        // Zero-padded to two digits, so the names run from chapter_00 to chapter_59.
        std::snprintf(name, sizeof name, "chapter_%02d", chapter);
        SCOPED_TRACE(name);
        Doc doc = load_doc(testing::read_bytes(dir / (std::string(name) + ".bin")));
        EXPECT_EQ(extract_text_with_breaks(doc), testing::read_text(dir / (std::string(name) + ".txt")));
    }
}

}  // namespace
}  // namespace tlw::ydoc
