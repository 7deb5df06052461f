/*
 * Turns stored update bytes into a Doc and answers reads on its tree. load_doc first decodes the
 * bytes into the document's Store and then integrates the decoded update, which must happen in
 * that order before a read makes sense. Doc::root is the way in: it hands out a Node, and children
 * leads from there to further nodes. Nodes are bare pointers into the Store, so they must not
 * outlive the Doc. The reads pass over deleted items and change nothing in the Store.
 */
#include "ydoc/doc.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/errors.hpp"
#include "ydoc/store.hpp"
#include "ydoc/update.hpp"

namespace tlw::ydoc {

using detail::Branch;
using detail::ContentKind;
using detail::Item;
using detail::TypeRef;

Doc::Doc() : store_(std::make_unique<detail::Store>()) {}
// Defined here because the header only forward-declares Store, and unique_ptr needs the complete
// type to destroy it.
Doc::~Doc() = default;
// A move hands over the heap pointer, so the Store keeps its address and existing nodes stay valid
// under the new Doc. The moved-from Doc has no store and can only be assigned to or destroyed.
Doc::Doc(Doc&&) noexcept = default;
Doc& Doc::operator=(Doc&&) noexcept = default;

std::optional<Node> Doc::root(std::string_view name) const {
    auto found = store_->roots.find(std::string(name));
    if (found == store_->roots.end()) return std::nullopt;
    return Node(found->second, nullptr);
}

bool Chunk::has(std::string_view key) const { return find(key) != nullptr; }

const nlohmann::json* Chunk::find(std::string_view key) const {
    for (const auto& [k, v] : attributes)
        if (k == key) return &v;
    return nullptr;
}

// Plain content has no branch and so reads as Other. A root counts as a fragment, which lets
// children() walk it.
NodeKind Node::kind() const {
    if (!branch_) return NodeKind::Other;
    switch (branch_->ref) {
        case TypeRef::XmlElement: return NodeKind::Element;
        case TypeRef::XmlFragment:
        case TypeRef::Root: return NodeKind::Fragment;
        case TypeRef::XmlText: return NodeKind::Text;
        default: return NodeKind::Other;
    }
}

std::string_view Node::name() const {
    if (kind() != NodeKind::Element) return {};
    return branch_->name;
}

std::vector<Node> Node::children() const {
    std::vector<Node> out;
    const NodeKind k = kind();
    if (k != NodeKind::Element && k != NodeKind::Fragment) return out;
    for (const Item* it = branch_->start; it; it = it->right) {
        // Formatting marks and deleted content take no place among the children.
        if (it->deleted || !it->countable()) continue;
        if (it->kind == ContentKind::Type)
            out.push_back(Node(it->type, nullptr));
        else
            out.push_back(Node(nullptr, it));
    }
    return out;
}

namespace {

// The value an entry holds, as the writer's library reads the last value of its content.
nlohmann::json entry_value(const detail::Store& s, const Item* it) {
    // For value runs, off is the index of the first value: off 10 with length 3 reads values[12].
    // The length must be at least 1.
    switch (it->kind) {
        case ContentKind::Any:
        case ContentKind::Json: return s.values[it->off + it->length - 1];
        case ContentKind::String: {
            // The last UTF-16 unit; the low half of a pair alone reads as U+FFFD.
            size_t start = it->bytes;
            while (start > 0 && (static_cast<unsigned char>(s.text[it->off + start - 1]) & 0xC0) == 0x80) --start;
            // The loop stops just after the lead byte, so one more step includes it. For "aé" (3
            // bytes) start goes 3, 2, then 1, and the result is the two bytes of "é".
            if (start > 0) --start;
            if (it->bytes - start == 4) return "\uFFFD";
            return s.text.substr(it->off + start, it->bytes - start);
        }
        case ContentKind::Embed: return s.embeds[it->off];
        // Other content kinds give null, which the attribute readers report as absent.
        default: return nullptr;
    }
}

}  // namespace

namespace {

// A discarded value is how Lib0Reader::read_any returns undefined, so null and undefined both
// count as absent.
bool absent(const nlohmann::json& v) { return v.is_null() || v.is_discarded(); }

}  // namespace

std::optional<nlohmann::json> Node::attribute(std::string_view key) const {
    if (kind() != NodeKind::Element) return std::nullopt;
    for (const auto& [k, item] : branch_->map) {
        // Compares the text, not the pointer, because the caller's key is not an interned string.
        if (*k != key) continue;
        // The map holds only the newest entry for a key, so a deleted one means the attribute is
        // gone; no older value is looked up.
        if (item->deleted) return std::nullopt;
        nlohmann::json v = entry_value(*branch_->store, item);
        if (absent(v)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

namespace {

std::string value_text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return v.dump();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Whole floats lose their fraction part: 3.0 gives "3", while 1.5 stays "1.5". The bound
        // keeps the cast within the range of long long.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return std::to_string(static_cast<long long>(d));
        return v.dump();
    }
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_binary()) return {};
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> Node::attribute_text(std::string_view key) const {
    auto v = attribute(key);
    if (!v) return std::nullopt;
    return value_text(*v);
}

std::vector<std::pair<std::string, nlohmann::json>> Node::attributes() const {
    std::vector<std::pair<std::string, nlohmann::json>> out;
    if (kind() != NodeKind::Element) return out;
    for (const auto& [k, item] : branch_->map) {
        if (item->deleted) continue;
        nlohmann::json v = entry_value(*branch_->store, item);
        if (absent(v)) continue;
        out.emplace_back(*k, std::move(v));
    }
    // Map order follows the entries' insertion, so sorting gives callers a stable order by key.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Walks the items while current holds the open formatting, and cuts a chunk whenever a format or
// embedded item appears. "ab", bold on, "cd", bold null, "ef" gives three chunks, of which only
// "cd" carries bold. A format item cuts the run even if it changes nothing, so neighbouring chunks
// may have equal attributes.
std::vector<Chunk> Node::delta() const {
    std::vector<Chunk> out;
    if (kind() != NodeKind::Text) return out;
    const detail::Store& s = *branch_->store;
    std::vector<std::pair<const std::string*, const nlohmann::json*>> current;
    std::string pending;
    bool has_pending = false;
    auto pack = [&]() {
        // Adjacent format items would otherwise produce empty chunks.
        if (!has_pending || pending.empty()) return;
        Chunk c;
        c.text = std::move(pending);
        for (const auto& [k, v] : current) c.attributes.emplace_back(*k, *v);
        out.push_back(std::move(c));
        // A moved-from string has unspecified contents, so it is cleared before the next run is
        // appended.
        pending.clear();
        has_pending = false;
    };
    for (const Item* it = branch_->start; it; it = it->right) {
        if (it->deleted) continue;
        switch (it->kind) {
            case ContentKind::String:
                pending.append(s.text, it->off, it->bytes);
                has_pending = true;
                break;
            case ContentKind::Type:
            case ContentKind::Embed: {
                pack();
                Chunk c;
                c.is_string = false;
                // A nested type leaves embed null, which tells it apart only from non-null embeds.
                if (it->kind == ContentKind::Embed) c.embed = s.embeds[it->off];
                for (const auto& [k, v] : current) c.attributes.emplace_back(*k, *v);
                out.push_back(std::move(c));
                break;
            }
            case ContentKind::Format: {
                pack();
                const detail::FormatEntry& f = s.formats[it->off];
                auto pos =
                    std::find_if(current.begin(), current.end(), [&](const auto& e) { return e.first == f.key; });
                // Null closes a key; closing one that is not open does nothing.
                if (f.is_null()) {
                    if (pos != current.end()) current.erase(pos);
                } else if (pos != current.end()) {
                    // A new value for an open key keeps the key's place in the order.
                    pos->second = &f.value();
                } else {
                    current.emplace_back(f.key, &f.value());
                }
                break;
            }
            default: break;
        }
    }
    // Emits the text after the last format or embedded item.
    pack();
    return out;
}

Doc load_doc(std::span<const uint8_t> bytes) {
    Doc doc;
    // Without this, empty input would reach the decoder instead of giving a document with no
    // roots.
    if (bytes.empty()) return doc;
    detail::Store& store = doc.store();
    store.text.reserve(bytes.size());  // the strings are read out of the update, so never longer
    detail::DecodedUpdate update;
    try {
        detail::Lib0Reader reader(bytes);
        update = detail::decode_update(reader, store);
    } catch (const detail::DecodeFailure& e) {
        throw Error("Failed to decode Y.Doc state: " + e.message);
    } catch (const std::bad_alloc&) {
        throw Error("Failed to decode Y.Doc state: out of memory");
    }
    // If either step throws, the local doc is destroyed, so a half-built document never reaches
    // the caller.
    try {
        detail::integrate_update(update, store);
    } catch (const detail::ApplyFailure& e) {
        throw Error("Failed to apply Y.Doc update: " + e.message);
    }
    return doc;
}

}  // namespace tlw::ydoc
