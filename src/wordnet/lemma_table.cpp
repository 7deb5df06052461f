/*
 * Finds lemma keys by linear probing: the hash picks a first slot, slots hold numbers into the
 * array of entries, and a probe walks on until it meets the key or an empty slot. Inserting
 * doubles the slots before they pass half full, so each probe has an empty slot to stop at.
 */
#include "wordnet/lemma_table.hpp"

#include <functional>

namespace tlw::wordnet {

void LemmaTable::reserve(std::size_t count) {
    entries_.reserve(count);
    // A count of 100 gives 256 slots, the first doubling of 16 that is not below 200.
    std::size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    if (slots > slots_.size()) rehash(slots);
}

std::size_t LemmaTable::slot_of(std::size_t hash, std::string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t entry = slots_[at];
        if (entry == kEmpty || (entries_[entry].hash == hash && entries_[entry].key == key)) return at;
    }
}

void LemmaTable::rehash(std::size_t slot_count) {
    slots_.assign(slot_count, kEmpty);
    const std::size_t mask = slot_count - 1;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        std::size_t at = entries_[i].hash & mask;
        while (slots_[at] != kEmpty) at = (at + 1) & mask;
        slots_[at] = i;
    }
}

void LemmaTable::assign(std::string_view key, std::string_view line) {
    if (slots_.empty() || (entries_.size() + 1) * 2 > slots_.size()) {
        rehash(slots_.empty() ? 16 : slots_.size() * 2);
    }
    const std::size_t hash = std::hash<std::string_view>{}(key);
    // Taken after any rehash, because rehashing puts entries in other slots.
    const std::size_t at = slot_of(hash, key);
    if (slots_[at] != kEmpty) {
        entries_[slots_[at]].line = line;
        return;
    }
    slots_[at] = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({hash, key, line});
}

std::optional<std::string_view> LemmaTable::find(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t entry = slots_[slot_of(std::hash<std::string_view>{}(key), key)];
    if (entry == kEmpty) return std::nullopt;
    return entries_[entry].line;
}

}  // namespace tlw::wordnet
