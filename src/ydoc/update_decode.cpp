// Decoding of one version 1 update: reads every struct of every client and the delete set, checking
// each length and value against what is left of the bytes. Each struct becomes an item in the
// store's arenas (strings in one text buffer, values and formats in their vectors) with its ids
// and origins as written; placing the items is integration's job.
#include <algorithm>

#include "ydoc/update.hpp"

namespace tlw::ydoc::detail {
namespace {

// Returns the root type of that name, creating it on first use. Items and the roots map keep the
// pointer, so the branch arena must not move its elements when it grows.
Branch* root_branch(Store& s, const std::string& name) {
    auto found = s.roots.find(name);
    if (found != s.roots.end()) return found->second;
    Branch* b = &s.branches.emplace_back();
    b->ref = TypeRef::Root;
    b->store = &s;
    b->name = name;
    s.roots.emplace(name, b);
    return b;
}

constexpr int kMaxJsonDepth = 1000;

// Nesting of arrays and objects in JSON text, strings skipped; copies of values recurse, so a
// value nested beyond reason is refused before it is parsed.
int json_depth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (in_string) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\')
                ++k;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared: "[{}]" reaches 2, a bare number stays at
            // 0.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

nlohmann::json parse_json_text(const std::string& text) {
    // Mark values are nearly always an empty object or null; skip the parser for those.
    if (text == "{}") return nlohmann::json::object();
    if (text == "null") return nullptr;
    if (json_depth(text) > kMaxJsonDepth) throw DecodeFailure{"value nested too deeply"};
    // With exceptions turned off the parser reports bad input as a discarded value, which becomes
    // a DecodeFailure on the next line.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) throw DecodeFailure{"invalid JSON content"};
    return value;
}

// Fills in the content part of an item. What `off` indexes depends on the kind: the text buffer,
// the values, the embeds or the formats. `length` is the number of clocks the item takes, and the
// caller uses it to number the next struct.
void read_content(Lib0Reader& r, Store& s, Item& it, uint8_t ref) {
    switch (ref) {
        case 1:
            it.kind = ContentKind::Deleted;
            // There is no content to store here; integrate sets the deleted flag once the item is
            // placed.
            it.length = r.read_var_uint();
            return;
        case 2: {
            it.kind = ContentKind::Json;
            uint64_t len = r.read_var_uint();
            r.check_count(len);
            it.off = s.values.size();
            for (uint64_t k = 0; k < len; ++k) {
                std::string text = r.read_var_string();
                // "undefined" is stored as a discarded value, which keeps it apart from JSON null.
                // parse_json_text throws on discarded results, so the marker cannot come from
                // ordinary content.
                if (text == "undefined")
                    s.values.emplace_back(nlohmann::json::value_t::discarded);
                else
                    s.values.push_back(parse_json_text(text));
            }
            it.length = len;
            return;
        }
        case 3:
            it.kind = ContentKind::Binary;
            // The bytes are read just to move the reader past them; the item keeps its place in
            // the clock without its data.
            r.read_var_bytes();
            it.length = 1;
            return;
        case 4:
            it.kind = ContentKind::String;
            it.off = s.text.size();
            // Length and bytes differ: splice_front measures the length in UTF-16 units, so "a"
            // followed by an emoji has length 3 but 5 bytes.
            it.length = r.read_var_string_into(s.text);
            it.bytes = s.text.size() - it.off;
            return;
        case 5:
            it.kind = ContentKind::Embed;
            it.off = s.embeds.size();
            s.embeds.push_back(parse_json_text(r.read_var_string()));
            it.length = 1;
            return;
        case 6: {
            it.kind = ContentKind::Format;
            FormatEntry entry;
            entry.key = s.intern(r.read_var_string());
            const std::string text = r.read_var_string();
            // The two common values are kept as a shape alone, with no JSON value built.
            if (text == "{}") {
                entry.shape = FormatEntry::Shape::EmptyObject;
            } else if (text == "null") {
                entry.shape = FormatEntry::Shape::Null;
            } else {
                entry.parsed = parse_json_text(text);
            }
            it.off = s.formats.size();
            s.formats.push_back(std::move(entry));
            it.length = 1;
            return;
        }
        case 7: {
            it.kind = ContentKind::Type;
            uint64_t type_ref = r.read_var_uint();
            // The range is checked before the cast, so the enum does not receive a number outside
            // 0 to 6.
            if (type_ref > 6) throw DecodeFailure{"unknown type reference " + std::to_string(type_ref)};
            Branch* b = &s.branches.emplace_back();
            b->ref = static_cast<TypeRef>(type_ref);
            b->store = &s;
            // These two types have a name on the wire; reading it for another type would put the
            // reader out of step.
            if (b->ref == TypeRef::XmlElement || b->ref == TypeRef::XmlHook) b->name = r.read_var_string();
            it.type = b;
            it.length = 1;
            return;
        }
        case 8: {
            it.kind = ContentKind::Any;
            uint64_t len = r.read_var_uint();
            r.check_count(len);
            it.off = s.values.size();
            for (uint64_t k = 0; k < len; ++k) s.values.push_back(r.read_any());
            it.length = len;
            return;
        }
        case 9:
            it.kind = ContentKind::Doc;
            // Both parts are read and dropped so that the reader stands at the next struct.
            r.read_var_string();
            r.read_any();
            it.length = 1;
            return;
        default: throw DecodeFailure{"unknown content reference " + std::to_string(ref)};
    }
}

Id read_id(Lib0Reader& r) {
    Id id;
    id.client = r.read_var_uint();
    id.clock = r.read_var_uint();
    return id;
}

}  // namespace

// Reads the struct lists client by client, then the delete set, in wire order. Nothing is linked
// here: origins and parents may name structs that come later in the bytes.
DecodedUpdate decode_update(Lib0Reader& r, Store& s) {
    DecodedUpdate u;
    uint64_t client_count = r.read_var_uint();
    r.check_count(client_count);
    for (uint64_t c = 0; c < client_count; ++c) {
        uint64_t struct_count = r.read_var_uint();
        r.check_count(struct_count);
        uint64_t client = r.read_var_uint();
        // The start clock is written once per client and later ones follow from the lengths: from
        // 0, lengths 3 and 2 give ids 0 and 3, and the next struct starts at 5.
        uint64_t clock = r.read_var_uint();
        ClientRefs refs;
        refs.refs.reserve(static_cast<size_t>(struct_count));
        for (uint64_t k = 0; k < struct_count; ++k) {
            const uint8_t info = r.read_u8();
            // The client's list keeps a pointer to this item, so the item arena must keep
            // addresses stable while it grows.
            Item& it = s.items.emplace_back();
            it.id = Id{client, clock};
            // The low five bits choose the content and the high three are flags. For example, 0x84
            // is a string with an origin, and 0x28 is an Any value with a written parent and a map
            // key.
            const uint8_t ref = info & 0x1F;
            if (ref == 0 || ref == 10) {
                it.kind = ref == 0 ? ContentKind::Gc : ContentKind::Skip;
                it.length = r.read_var_uint();
                // Marked deleted from the start, so code that walks or deletes items passes over
                // them, while their length still moves the clock.
                it.deleted = true;
            } else {
                const bool can_copy_parent = (info & 0xC0) != 0;
                if (info & 0x80) {
                    it.origin = read_id(r);
                    it.has_origin = true;
                }
                if (info & 0x40) {
                    it.right_origin = read_id(r);
                    it.has_right_origin = true;
                }
                // The parent is written when neither origin is present. Otherwise get_missing
                // takes parent and key from the neighbouring item.
                if (!can_copy_parent) {
                    if (r.read_var_uint() == 1) {
                        it.parent = root_branch(s, r.read_var_string());
                        it.parent_ref = ParentRef::Root;
                    } else {
                        it.parent_id = read_id(r);
                        it.parent_ref = ParentRef::Id;
                    }
                    if (info & 0x20) it.parent_sub = s.intern(r.read_var_string());
                }
                read_content(r, s, it, ref);
            }
            // Empty structs occupy no clock and break the store's ordering; the writer never makes them.
            if (it.length == 0) throw DecodeFailure{"empty struct"};
            clock += it.length;
            if (clock > kMaxSafeInteger) throw DecodeFailure{"integer out of range"};
            refs.refs.push_back(&it);
        }
        // A client listed twice keeps its last list. The map also sorts the ids, which
        // integrate_structs needs to start from the highest.
        u.clients[client] = std::move(refs);
    }
    uint64_t ds_clients = r.read_var_uint();
    r.check_count(ds_clients);
    for (uint64_t c = 0; c < ds_clients; ++c) {
        uint64_t client = r.read_var_uint();
        uint64_t count = r.read_var_uint();
        r.check_count(count);
        std::vector<DeleteRange> ranges;
        ranges.reserve(static_cast<size_t>(count));
        for (uint64_t k = 0; k < count; ++k) {
            uint64_t clock = r.read_var_uint();
            uint64_t len = r.read_var_uint();
            // Ranges are kept as written, even if they overlap or reach past known clocks;
            // apply_delete_set copes with both.
            ranges.push_back(DeleteRange{clock, len});
        }
        u.deletes.emplace_back(client, std::move(ranges));
    }
    return u;
}

}  // namespace tlw::ydoc::detail
