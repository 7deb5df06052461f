#pragma once
// A decoded chapter document and read access to its XML tree. The document is built once from one
// whole-state update and never changes afterwards, so every read is a plain const walk.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlw::ydoc {

namespace detail {
struct Store;
struct Branch;
struct Item;
}  // namespace detail

/// The kind of a node of the XML tree; Other is any content the editor never writes there.
enum class NodeKind { Element, Fragment, Text, Other };

/// One chunk of a text node: a run of text (or an embedded value) with one set of formatting keys.
struct Chunk {
    bool is_string = true;  // false for embedded values and nested types
    std::string text;       // UTF-8; empty unless is_string
    nlohmann::json embed;   // the embedded value when !is_string (null for a nested type)
    std::vector<std::pair<std::string, nlohmann::json>> attributes;  // in the writer's order

    /// True when the formatting holds the key.
    bool has(std::string_view key) const;
    /// The value of a formatting key, or nullptr.
    const nlohmann::json* find(std::string_view key) const;
};

/// A handle on a node of a loaded Doc; valid while that Doc lives.
class Node {
public:
    /// What this node is.
    NodeKind kind() const;
    /// The node name of an element; empty for other kinds.
    std::string_view name() const;
    /// The visible children of an element or fragment, in order; empty for other kinds.
    std::vector<Node> children() const;
    /// The current value of an element's attribute, or nullopt when it is absent or null.
    std::optional<nlohmann::json> attribute(std::string_view key) const;
    /// An attribute in text form: a string as itself, a whole number as decimal digits, an object
    /// or array as JSON text; nullopt when absent or null.
    std::optional<std::string> attribute_text(std::string_view key) const;
    /// All present attributes of an element, ordered by key.
    std::vector<std::pair<std::string, nlohmann::json>> attributes() const;
    /// The chunks of a text node exactly as the writer's library computes its delta.
    std::vector<Chunk> delta() const;

    /// The internal type behind the node (null for plain content); for this module's readers.
    const detail::Branch* branch() const { return branch_; }

private:
    friend class Doc;
    Node(const detail::Branch* b, const detail::Item* i) : branch_(b), item_(i) {}
    const detail::Branch* branch_ = nullptr;  // set for types (element, fragment, text, other types)
    const detail::Item* item_ = nullptr;      // set for plain content under a fragment or element
};

/// A chapter document decoded from one update; movable, not copyable.
class Doc {
public:
    /// An empty document.
    Doc();
    ~Doc();
    Doc(Doc&&) noexcept;
    Doc& operator=(Doc&&) noexcept;
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    /// The root type of that name read as an XML fragment, or nullopt when the document has none.
    std::optional<Node> root(std::string_view name) const;

    /// The internal records; for this module's decoder and readers.
    detail::Store& store() { return *store_; }
    /// The internal records, read-only.
    const detail::Store& store() const { return *store_; }

private:
    std::unique_ptr<detail::Store> store_;
};

/// Name of the root fragment the editor binding writes into.
inline constexpr std::string_view kRootName = "prosemirror";

/// Decodes one whole-state update (version 1 encoding); zero bytes give an empty document.
/// Throws tlw::Error "Failed to decode Y.Doc state: ..." for bytes that do not decode and
/// "Failed to apply Y.Doc update: ..." for an update that cannot be applied.
Doc load_doc(std::span<const uint8_t> bytes);

}  // namespace tlw::ydoc
