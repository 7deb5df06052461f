#pragma once
// The index of one part of speech: lemma (in key form) to the index line that holds its offsets. An
// open-addressing table over one array of entries, so that the build makes no allocation per lemma;
// keys and lines are views whose bytes must outlive the table.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tlw::wordnet {

class LemmaTable {
public:
    /// Room for about `count` lemmas without growing.
    void reserve(std::size_t count);
    /// Stores the line under the key; a key already stored gets the new line.
    void assign(std::string_view key, std::string_view line);
    std::optional<std::string_view> find(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::size_t hash;
        std::string_view key;
        std::string_view line;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    std::size_t slot_of(std::size_t hash, std::string_view key) const;
    void rehash(std::size_t slot_count);

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // entry numbers; a power-of-two count, at most half full
};

}  // namespace tlw::wordnet
