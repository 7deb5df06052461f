// Integration of a decoded update into an empty document. It follows the writer library's own
// order exactly: clients from the highest id down, a struct whose origin, right origin or parent is
// not yet known pushes the struct that provides it, and each item is placed by the YATA rules of
// that library (origins first, then client ids among concurrent inserts). Structs whose
// dependencies are not in the update stay out of the document, as they would stay pending there.
#include <algorithm>
#include <optional>

#include "text_utils/utf8.hpp"
#include "ydoc/update.hpp"

namespace tlw::ydoc::detail {
namespace {

// has_text and walk_xml_out recurse through child nodes, so this bound also limits their stack
// use.
constexpr uint32_t kMaxTypeDepth = 1000;

// Places items in two passes: integrate_structs first, then apply_delete_set. For a struct,
// get_missing resolves its neighbours and parent, integrate links it into the parent's list, and
// add_struct appends it to its client's list. That list must stay sorted and without gaps, because
// state and find_index derive their answers from it; whoever splits an item must therefore insert
// the new half there.
class Integrator {
public:
    explicit Integrator(Store& s) : s_(s) {}

    void integrate_structs(DecodedUpdate& u);
    void apply_delete_set(const DecodedUpdate& u);

private:
    // Structs of a client; the last two answers are kept because lookups alternate between an
    // item's own client and its origin's. Vectors inside the map keep their address as it grows.
    ClientStructs* lookup(uint64_t client) const {
        // An empty slot is known by its null pointer, not by its id, so client 0 is a valid key.
        if (cached_[0] && cached_client_[0] == client) return cached_[0];
        if (cached_[1] && cached_client_[1] == client) {
            std::swap(cached_[0], cached_[1]);
            std::swap(cached_client_[0], cached_client_[1]);
            return cached_[0];
        }
        auto found = s_.clients.find(client);
        // A miss is not cached, since add_struct may create the client's list later.
        if (found == s_.clients.end()) return nullptr;
        cached_[1] = cached_[0];
        cached_client_[1] = cached_client_[0];
        cached_client_[0] = client;
        cached_[0] = &found->second;
        return cached_[0];
    }
    // The first clock not yet known for a client: a last struct at clock 7 with length 3 gives 10.
    // An unknown client gives 0.
    uint64_t state(uint64_t client) const {
        const ClientStructs* structs = lookup(client);
        if (!structs || structs->empty()) return 0;
        const Item* last = structs->back();
        return last->id.clock + last->length;
    }
    ClientStructs& structs_of(uint64_t client) {
        ClientStructs* structs = lookup(client);
        if (!structs) throw ApplyFailure{"reference to an unknown client"};
        return *structs;
    }
    static size_t find_index(const ClientStructs& structs, uint64_t clock);
    // Finds the item that covers the clock without splitting it, which is enough for looking up a
    // parent or reading scan marks.
    Item* get_item(const Id& id) {
        auto& structs = structs_of(id.client);
        return structs[find_index(structs, id.clock)];
    }
    Item* split_item(Item* left, uint64_t diff);
    Item* get_item_clean_start(const Id& id);
    Item* get_item_clean_end(const Id& id);
    std::optional<uint64_t> get_missing(Item& it);
    void integrate(Item& it, uint64_t offset);
    void add_struct(Item& it);
    void delete_item(Item* it);
    void splice_front(Item& it, uint64_t offset, Item* left);

    Store& s_;
    std::vector<Item*> delete_stack_;
    mutable uint64_t cached_client_[2] = {0, 0};
    mutable ClientStructs* cached_[2] = {nullptr, nullptr};
};

// Finds the struct that covers a clock, not just one that starts there. With starts 0, 3 and 5,
// clock 4 finds the first start above it at index 2 and steps back to index 1.
size_t Integrator::find_index(const ClientStructs& structs, uint64_t clock) {
    if (structs.empty()) throw ApplyFailure{"reference to a missing struct"};
    const Item* last = structs.back();
    if (clock >= last->id.clock + last->length) throw ApplyFailure{"reference to a missing struct"};
    // Most references point at a client's newest struct.
    if (clock >= last->id.clock) return structs.size() - 1;
    auto after = std::upper_bound(structs.clocks.begin(), structs.clocks.end(), clock);
    if (after == structs.clocks.begin()) throw ApplyFailure{"reference to a missing struct"};
    return static_cast<size_t>(after - structs.clocks.begin()) - 1;
}

// Moves the start of an item's content forward by `offset` clocks. If `left` is given, it receives
// the front part; if null, the front is dropped. Lengths are left to the caller.
void Integrator::splice_front(Item& it, uint64_t offset, Item* left) {
    switch (it.kind) {
        case ContentKind::String: {
            // Walk to the byte where the UTF-16 offset falls. A cut inside a surrogate pair leaves
            // U+FFFD on both sides, as the writer does; those two pieces are written anew.
            const char* base = s_.text.data() + it.off;
            uint64_t pos = 0;
            uint64_t units = 0;
            while (units < offset && pos < it.bytes) {
                const size_t n = text_utils::utf8_sequence_length(static_cast<unsigned char>(base[pos]));
                const uint64_t u = n == 4 ? 2 : 1;
                // Stops before a character that would pass the offset. In "a", emoji, "b", offset
                // 1 stops at byte 1 and offset 3 at byte 5, while offset 2 stays at unit 1 and
                // takes the surrogate path below.
                if (units + u > offset) break;
                units += u;
                pos += n;
            }
            if (units == offset) {
                if (left) left->bytes = pos;
                it.off += pos;
                it.bytes -= pos;
                return;
            }
            if (pos + 4 > it.bytes) throw ApplyFailure{"split outside a string"};
            static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
            // Both pieces are copied out before anything is appended, because `base` points into
            // the buffer and growth may move it. One U+FFFD on either side keeps the unit counts
            // equal to the lengths.
            std::string left_text(base, pos);
            left_text += kReplacement;
            std::string right_text(kReplacement);
            right_text.append(base + pos + 4, it.bytes - pos - 4);
            if (left) {
                left->off = s_.text.size();
                left->bytes = left_text.size();
                s_.text += left_text;
            }
            it.off = s_.text.size();
            it.bytes = right_text.size();
            s_.text += right_text;
            return;
        }
        case ContentKind::Any:
        // One value takes one clock, so the index moves by the offset itself.
        case ContentKind::Json: it.off += offset; return;
        case ContentKind::Deleted:
        case ContentKind::Gc: return;
        default: throw ApplyFailure{"split of an unsplittable struct"};
    }
}

// Cuts an item after `diff` clocks and returns the new right half. Clock 10, length 5 and diff 2
// leave the left half at 10 with length 2 and put the right half at 12 with length 3 and origin
// 11. The caller must add the right half to the client's list.
Item* Integrator::split_item(Item* left, uint64_t diff) {
    Item& right = s_.items.emplace_back();
    right.id = Id{left->id.client, left->id.clock + diff};
    right.left = left;
    right.origin = Id{left->id.client, left->id.clock + diff - 1};
    right.has_origin = true;
    right.right = left->right;
    right.right_origin = left->right_origin;
    right.has_right_origin = left->has_right_origin;
    right.parent = left->parent;
    right.parent_ref = ParentRef::Resolved;
    right.parent_sub = left->parent_sub;
    right.kind = left->kind;
    right.off = left->off;
    right.bytes = left->bytes;
    right.length = left->length - diff;
    // Runs after `off` and `bytes` are copied, since it adjusts them, and the left length is cut
    // last because the right length was derived from it.
    splice_front(right, diff, left);
    right.deleted = left->deleted;
    left->right = &right;
    if (right.right) right.right->left = &right;
    // A map key points at the last item of its chain, so the right half takes over if the left one
    // was last.
    if (right.parent_sub && !right.right && right.parent) right.parent->map_set(right.parent_sub, &right);
    left->length = diff;
    return &right;
}

// Returns an item that starts exactly at the id, splitting if the id falls inside. A collected
// struct is returned whole, since it has no content to cut.
Item* Integrator::get_item_clean_start(const Id& id) {
    auto& structs = structs_of(id.client);
    size_t index = find_index(structs, id.clock);
    Item* st = structs[index];
    if (st->id.clock < id.clock && !st->is_gc()) {
        Item* right = split_item(st, id.clock - st->id.clock);
        structs.insert(index + 1, right);
        return right;
    }
    return st;
}

// Returns an item that ends exactly at the id. For clocks 10 to 14 and id 12, the split is at 3
// and the half 10 to 12 is returned.
Item* Integrator::get_item_clean_end(const Id& id) {
    auto& structs = structs_of(id.client);
    size_t index = find_index(structs, id.clock);
    Item* st = structs[index];
    if (id.clock != st->id.clock + st->length - 1 && !st->is_gc()) {
        Item* right = split_item(st, id.clock - st->id.clock + 1);
        structs.insert(index + 1, right);
    }
    return st;
}

// Returns a client whose structs must come first, or nothing once neighbours and parent are
// resolved. The item is unchanged while something is missing, so the call can be repeated.
// References to the item's own client are not waited for; if such a clock is absent, the lookup
// below throws.
std::optional<uint64_t> Integrator::get_missing(Item& it) {
    if (it.has_origin && it.origin.client != it.id.client && it.origin.clock >= state(it.origin.client))
        return it.origin.client;
    if (it.has_right_origin && it.right_origin.client != it.id.client &&
        it.right_origin.clock >= state(it.right_origin.client))
        return it.right_origin.client;
    if (it.parent_ref == ParentRef::Id && it.id.client != it.parent_id.client &&
        it.parent_id.clock >= state(it.parent_id.client))
        return it.parent_id.client;

    if (it.has_origin) {
        it.left = get_item_clean_end(it.origin);
        it.origin = it.left->last_id();
    }
    if (it.has_right_origin) {
        it.right = get_item_clean_start(it.right_origin);
        it.right_origin = it.right->id;
    }
    // A collected neighbour belongs to no list, so the item loses its parent and integrate turns
    // it into a collected struct.
    if ((it.left && it.left->is_gc()) || (it.right && it.right->is_gc())) {
        it.parent = nullptr;
    } else if (it.parent_ref == ParentRef::Infer) {
        // The left neighbour is asked first. The key comes along with the parent, so a map entry
        // stays in its own chain.
        if (it.left) {
            it.parent = it.left->parent;
            it.parent_sub = it.left->parent_sub;
        } else if (it.right) {
            it.parent = it.right->parent;
            it.parent_sub = it.right->parent_sub;
        }
    } else if (it.parent_ref == ParentRef::Id) {
        Item* parent_item = get_item(it.parent_id);
        // A parent that is collected, or that holds no type, leaves the item without a parent.
        it.parent = (!parent_item->is_gc() && parent_item->kind == ContentKind::Type) ? parent_item->type : nullptr;
    }
    it.parent_ref = ParentRef::Resolved;
    return std::nullopt;
}

// Appends to the client's list and enforces that it starts at clock 0 and has no gaps; the binary
// search and state depend on this.
void Integrator::add_struct(Item& it) {
    ClientStructs* found = lookup(it.id.client);
    auto& structs = found ? *found : s_.clients[it.id.client];
    if (!structs.empty()) {
        const Item* last = structs.back();
        if (last->id.clock + last->length != it.id.clock) throw ApplyFailure{"structs out of order"};
    } else if (it.id.clock != 0) {
        throw ApplyFailure{"structs out of order"};
    }
    structs.push_back(&it);
}

// Deletes an item and what is nested inside it, using an explicit stack instead of recursion.
// Items stay linked in their lists and are just flagged, so later placements can still refer to
// them.
void Integrator::delete_item(Item* first) {
    delete_stack_.clear();
    delete_stack_.push_back(first);
    while (!delete_stack_.empty()) {
        Item* it = delete_stack_.back();
        delete_stack_.pop_back();
        if (it->deleted) continue;
        it->deleted = true;
        if (it->kind != ContentKind::Type) continue;
        for (Item* child = it->type->start; child; child = child->right)
            if (!child->deleted) delete_stack_.push_back(child);
        // The map holds the current value of a key; integrate deletes the values that a newer one
        // replaces.
        for (const auto& entry : it->type->map)
            if (!entry.second->deleted) delete_stack_.push_back(entry.second);
    }
}

bool same_origin(bool has_a, const Id& a, bool has_b, const Id& b) {
    // Two absent origins count as equal, one absent and one present do not.
    if (!has_a || !has_b) return has_a == has_b;
    return a == b;
}

// Links an item into its parent's list and registers it. get_missing must have resolved it first.
// `offset` is the number of leading clocks that the store already has.
void Integrator::integrate(Item& it, uint64_t offset) {
    if (it.kind == ContentKind::Gc) {
        it.id.clock += offset;
        it.length -= offset;
        add_struct(it);
        return;
    }
    if (offset > 0) {
        it.id.clock += offset;
        // Only the unknown tail is placed: an item at 10 with length 5, when the state is 12,
        // becomes 12 with length 3, to the right of the item ending at 11.
        it.left = get_item_clean_end(Id{it.id.client, it.id.clock - 1});
        it.origin = it.left->last_id();
        it.has_origin = true;
        splice_front(it, offset, nullptr);
        it.length -= offset;
    }
    // An item without a parent still enters the client's list as a collected struct, so its clocks
    // count and later structs of the client fit on.
    if (!it.parent) {
        it.kind = ContentKind::Gc;
        it.deleted = true;
        it.left = it.right = nullptr;
        it.parent = nullptr;
        add_struct(it);
        return;
    }
    // get_missing removes the parent beside collected neighbours, but the offset step may since
    // have chosen a new left one.
    if ((it.left && it.left->is_gc()) || (it.right && it.right->is_gc()))
        throw ApplyFailure{"item placed beside a collected struct"};

    Branch* parent = it.parent;
    // The scan is needed if the wanted place is not a plain gap: left and right are not adjacent,
    // or there is no left and right is not the first of its list.
    if ((!it.left && (!it.right || it.right->left != nullptr)) || (it.left && it.left->right != it.right)) {
        Item* left = it.left;
        Item* o;
        if (left) {
            o = left->right;
        } else if (it.parent_sub) {
            // The map gives the last item of the key's chain, so the walk goes back to its first.
            o = parent->map_get(it.parent_sub);
            while (o && o->left) o = o->left;
        } else {
            o = parent->start;
        }
        // Set membership by generation stamps: a new generation empties a set at no cost.
        const uint32_t before_gen = ++s_.scan_generation;
        uint32_t conflict_gen = ++s_.scan_generation;
        while (o && o != it.right) {
            o->before_mark = before_gen;
            o->conflict_mark = conflict_gen;
            // Both items were inserted after the same item, so the lower client id goes first.
            // Clients 3 and 7 typing at one spot give 3's text, then 7's, whichever is placed
            // first.
            if (same_origin(it.has_origin, it.origin, o->has_origin, o->origin)) {
                if (o->id.client < it.id.client) {
                    left = o;
                    // Moving left past `o` settles the items seen so far, so the conflict set
                    // starts empty again.
                    conflict_gen = ++s_.scan_generation;
                } else if (same_origin(it.has_right_origin, it.right_origin, o->has_right_origin, o->right_origin)) {
                    break;
                }
            } else if (o->has_origin) {
                Item* origin_item = get_item(o->origin);
                // An origin that was not scanned lies before this stretch, so `o` and what follows
                // belong after the new item.
                if (origin_item->before_mark != before_gen) break;
                // The origin of `o` is already to the left of the new item, so `o` goes to its
                // left as well, which keeps a run of typed text together.
                if (origin_item->conflict_mark != conflict_gen) {
                    left = o;
                    conflict_gen = ++s_.scan_generation;
                }
            } else {
                break;
            }
            o = o->right;
        }
        it.left = left;
    }
    if (it.left) {
        // The right neighbour is read anew because the scan may have moved left; `right_origin`
        // still holds the original reference.
        it.right = it.left->right;
        it.left->right = &it;
    } else {
        // With no left neighbour the item becomes the first. A sequence records that in `start`,
        // while a map chain has no start pointer and is reached from its last item.
        Item* r;
        if (it.parent_sub) {
            r = parent->map_get(it.parent_sub);
            while (r && r->left) r = r->left;
        } else {
            r = parent->start;
            parent->start = &it;
        }
        it.right = r;
    }
    if (it.right) {
        it.right->left = &it;
    } else if (it.parent_sub) {
        // The last item of a chain is the key's current value, so the one it replaces is deleted.
        parent->map_set(it.parent_sub, &it);
        if (it.left) delete_item(it.left);
    }
    add_struct(it);
    if (it.kind == ContentKind::Deleted) it.deleted = true;
    if (it.kind == ContentKind::Type) {
        // The link back to the item lets later children see whether their parent type is deleted,
        // and the depth grows from the parent's.
        it.type->item = &it;
        it.type->depth = parent->depth + 1;
        if (it.type->depth > kMaxTypeDepth) throw ApplyFailure{"types nested too deeply"};
    }
    // A late arrival under a deleted parent is deleted at once, as is a map value that ends up
    // before a newer one.
    if ((parent->item && parent->item->deleted) || (it.parent_sub && it.right)) delete_item(&it);
}

// Works through the clients with one current struct, `head`, and a stack of structs waiting for
// another client. A waiting struct is tried again after each struct placed for it, until its
// references are known or its source runs out.
void Integrator::integrate_structs(DecodedUpdate& u) {
    std::vector<uint64_t> ids;
    for (const auto& entry : u.clients) ids.push_back(entry.first);  // ascending
    if (ids.empty()) return;

    auto refs_of = [&](uint64_t client) -> ClientRefs* {
        auto found = u.clients.find(client);
        if (found == u.clients.end() || found->second.removed) return nullptr;
        return &found->second;
    };
    auto next_target = [&]() -> ClientRefs* {
        while (!ids.empty()) {
            ClientRefs* target = refs_of(ids.back());
            // Used-up and dropped clients are popped from the end, so the next highest id takes
            // over.
            if (target && target->i < target->refs.size()) return target;
            ids.pop_back();
        }
        return nullptr;
    };

    ClientRefs* current = next_target();
    if (!current) return;
    std::vector<Item*> stack;
    // Structs whose dependencies are missing are dropped with everything after them of the
    // same client, as the writer's library keeps them aside as pending.
    auto drop_stack = [&]() {
        for (Item* item : stack) {
            const uint64_t client = item->id.client;
            if (ClientRefs* refs = refs_of(client)) {
                // From now on refs_of returns null for this client, so structs that need it later
                // count as unresolvable and are dropped too.
                refs->removed = true;
                refs->i = 0;
                refs->refs.clear();
            }
            ids.erase(std::remove(ids.begin(), ids.end(), client), ids.end());
        }
        stack.clear();
    };

    Item* head = current->refs[current->i++];
    while (true) {
        // A skipped range is not stored and leaves a gap, so the structs after it fail the clock
        // test below.
        if (head->kind != ContentKind::Skip) {
            const uint64_t local_clock = state(head->id.client);
            // A gap before this struct means an earlier one is absent. This also ends circular
            // waits, because a struct on the stack is not yet stored and the next one of its
            // client shows the gap.
            if (local_clock < head->id.clock) {
                stack.push_back(head);
                drop_stack();
            } else {
                const uint64_t offset = local_clock - head->id.clock;
                std::optional<uint64_t> missing;
                // Collected structs have no references to resolve.
                if (!head->is_gc()) missing = get_missing(*head);
                if (missing) {
                    stack.push_back(head);
                    ClientRefs* refs = refs_of(*missing);
                    if (!refs || refs->i == refs->refs.size()) {
                        drop_stack();
                    } else {
                        // Takes one struct of the needed client; `head` waits on the stack and is
                        // checked again afterwards.
                        head = refs->refs[refs->i++];
                        continue;
                    }
                } else if (offset < head->length) {
                    integrate(*head, offset);
                }
            }
        }
        if (!stack.empty()) {
            // The newest waiting struct comes first, as older ones may depend on it.
            head = stack.back();
            stack.pop_back();
        } else if (current && !current->removed && current->i < current->refs.size()) {
            head = current->refs[current->i++];
        } else {
            current = next_target();
            if (!current) break;
            head = current->refs[current->i++];
        }
    }
}

void Integrator::apply_delete_set(const DecodedUpdate& u) {
    for (const auto& [client, ranges] : u.deletes) {
        auto found = s_.clients.find(client);
        if (found == s_.clients.end()) continue;
        ClientStructs& structs = found->second;
        // Splitting does not change where a client's last struct ends, so this value holds for all
        // its ranges.
        const uint64_t client_state = state(client);
        for (const DeleteRange& range : ranges) {
            const uint64_t clock = range.clock;
            const uint64_t clock_end = range.clock + range.len;
            // A range that starts past the known clocks is ignored; one that merely ends past them
            // stops at the end of the list.
            if (clock >= client_state) continue;
            size_t index = find_index(structs, clock);
            Item* st = structs[index];
            // Cuts off the part before the range. For an item 10 to 19 and clocks 12 to 14, the
            // first split leaves 10 to 11 and the second, at 3, leaves 15 to 19; the middle is
            // deleted. Deleted items need no cut.
            if (!st->deleted && st->id.clock < clock) {
                Item* right = split_item(st, clock - st->id.clock);
                structs.insert(index + 1, right);
                ++index;
            }
            while (index < structs.size()) {
                st = structs[index++];
                if (st->id.clock >= clock_end) break;
                if (!st->deleted) {
                    if (clock_end < st->id.clock + st->length) {
                        Item* right = split_item(st, clock_end - st->id.clock);
                        // `index` has already moved past `st`, so the kept tail lands directly
                        // behind it and the next pass stops there.
                        structs.insert(index, right);
                    }
                    delete_item(st);
                }
            }
        }
    }
}

}  // namespace

// The delete set comes second because its ranges name clocks that must already be in the store.
void integrate_update(DecodedUpdate& u, Store& s) {
    Integrator integrator(s);
    integrator.integrate_structs(u);
    integrator.apply_delete_set(u);
}

}  // namespace tlw::ydoc::detail
