#pragma once
// Internal records of a decoded document: the items of every client, the types they build and the
// arenas their contents live in. Only the ydoc module includes this header.
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace tlw::ydoc::detail {

struct Id {
    uint64_t client = 0;  // up to 53 bits, as the writer's numbers allow
    uint64_t clock = 0;
};

inline bool operator==(const Id& a, const Id& b) { return a.client == b.client && a.clock == b.clock; }

enum class ContentKind : uint8_t { Gc, Skip, Deleted, Json, Binary, String, Embed, Format, Type, Any, Doc };

enum class TypeRef : uint8_t { Array, Map, Text, XmlElement, XmlFragment, XmlHook, XmlText, Root };

struct Branch;
struct Store;

// How an item names its parent before it is integrated.
enum class ParentRef : uint8_t { Infer, Root, Id, Resolved };

struct Item {
    Id id;
    uint64_t length = 0;  // clock units: UTF-16 code units for strings, values for arrays, 1 otherwise
    Item* left = nullptr;
    Item* right = nullptr;
    Id origin;
    Id right_origin;
    Id parent_id;                             // valid when parent_ref is Id
    Branch* parent = nullptr;                 // valid when parent_ref is Resolved or Root
    const std::string* parent_sub = nullptr;  // interned map key, null for sequence items
    uint64_t off = 0;                         // String: arena byte offset; Any/Json: value offset; Format/Embed: index
    uint64_t bytes = 0;                       // String: UTF-8 bytes in the arena
    Branch* type = nullptr;                   // Type content
    uint32_t before_mark = 0;                 // conflict-scan generations, see integrate()
    uint32_t conflict_mark = 0;
    ContentKind kind = ContentKind::Gc;
    ParentRef parent_ref = ParentRef::Infer;
    bool has_origin = false;
    bool has_right_origin = false;
    bool deleted = false;

    bool is_gc() const { return kind == ContentKind::Gc; }
    bool countable() const { return kind != ContentKind::Format && kind != ContentKind::Deleted; }
    Id last_id() const { return Id{id.client, id.clock + length - 1}; }
};

struct Branch {
    Item* item = nullptr;                                   // the item holding this type; null for a root
    Item* start = nullptr;                                  // first item of the sequence
    std::vector<std::pair<const std::string*, Item*>> map;  // key -> newest entry
    TypeRef ref = TypeRef::Root;
    uint32_t depth = 0;  // nesting below a root
    const Store* store = nullptr;
    std::string name;  // element or hook name; root name for roots

    Item* map_get(const std::string* key) const {
        for (const auto& [k, v] : map)
            if (k == key) return v;
        return nullptr;
    }
    void map_set(const std::string* key, Item* value) {
        for (auto& [k, v] : map)
            if (k == key) {
                v = value;
                return;
            }
        map.emplace_back(key, value);
    }
};

// A formatting value. Nearly all are an empty object (a mark without attributes) or null (its
// end), kept without building a JSON value.
struct FormatEntry {
    enum class Shape : uint8_t { Parsed, EmptyObject, Null };
    const std::string* key = nullptr;
    Shape shape = Shape::Parsed;
    nlohmann::json parsed;  // when shape is Parsed

    bool is_null() const { return shape == Shape::Null || (shape == Shape::Parsed && parsed.is_null()); }
    const nlohmann::json& value() const {
        static const nlohmann::json empty_object = nlohmann::json::object();
        static const nlohmann::json null_value = nullptr;
        switch (shape) {
            case Shape::EmptyObject: return empty_object;
            case Shape::Null: return null_value;
            default: return parsed;
        }
    }
};

// The structs of one client in clock order. Their clock ranges touch without gaps, so the start
// clocks alone locate a clock; they are kept in their own array to search it without touching
// the items.
struct ClientStructs {
    std::vector<Item*> items;
    std::vector<uint64_t> clocks;

    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    Item* operator[](size_t i) const { return items[i]; }
    Item* back() const { return items.back(); }
    void push_back(Item* it) {
        items.push_back(it);
        clocks.push_back(it->id.clock);
    }
    void insert(size_t index, Item* it) {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), it);
        clocks.insert(clocks.begin() + static_cast<std::ptrdiff_t>(index), it->id.clock);
    }
};

// Memory blocks of a fixed size kept for reuse by the next document decoded on the same thread.
// Decoding a chapter allocates megabytes of items and frees them when the document goes; without
// reuse, every chapter takes fresh pages from the system and pays for their faults and zeroing.
// The pool holds at most kPooledBlockLimit blocks; anything beyond goes back to the allocator.
class BlockPool {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;  // below the allocator's direct-mapping size
    static constexpr size_t kPooledBlockLimit = 192;  // 12 MiB kept per thread at most

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() {
        for (void* b : free_) ::operator delete(b);
    }

    void* take() {
        if (free_.empty()) return ::operator new(kBlockBytes);
        void* b = free_.back();
        free_.pop_back();
        return b;
    }
    void give(void* block) {
        if (free_.size() < kPooledBlockLimit) {
            free_.push_back(block);
            return;
        }
        ::operator delete(block);
    }

    static BlockPool& for_this_thread() {
        thread_local BlockPool pool;
        return pool;
    }

private:
    std::vector<void*> free_;
};

// Stable storage for many small trivially destructible records, allocated in pooled blocks (a
// deque's blocks hold only a few items of this size). Blocks are returned to the pool of the
// thread that destroys the arena.
template <class T>
class Arena {
    static_assert(std::is_trivially_destructible_v<T>);
    static constexpr size_t kPerBlock = BlockPool::kBlockBytes / sizeof(T);
    static_assert(kPerBlock > 0 && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        BlockPool& pool = BlockPool::for_this_thread();
        for (void* b : blocks_) pool.give(b);
    }

    T& emplace_back() {
        if (blocks_.empty() || used_ == kPerBlock) {
            BlockPool& pool = BlockPool::for_this_thread();
            void* block = pool.take();
            try {
                blocks_.push_back(block);
            } catch (...) {
                pool.give(block);
                throw;
            }
            used_ = 0;
        }
        return *::new (static_cast<T*>(blocks_.back()) + used_++) T();
    }

private:
    std::vector<void*> blocks_;
    size_t used_ = 0;
};

// Everything a decoded document owns; items and branches have stable addresses.
struct Store {
    Arena<Item> items;
    std::deque<Branch> branches;
    std::deque<std::string> interned;
    std::unordered_map<std::string_view, const std::string*> intern_index;
    std::unordered_map<std::string, Branch*> roots;
    std::unordered_map<uint64_t, ClientStructs> clients;
    std::string text;                    // string contents as UTF-8; items count them in UTF-16 units
    std::vector<nlohmann::json> values;  // Any and Json contents
    std::vector<FormatEntry> formats;
    std::vector<nlohmann::json> embeds;
    uint32_t scan_generation = 0;

    const std::string* intern(std::string_view s) {
        auto found = intern_index.find(s);
        if (found != intern_index.end()) return found->second;
        const std::string* stored = &interned.emplace_back(s);
        intern_index.emplace(*stored, stored);
        return stored;
    }
};

}  // namespace tlw::ydoc::detail
