#pragma once
// One Hunspell dictionary built from an affix text and a word-list text held in memory. The library
// reads only from paths, so the texts go through anonymous in-memory files and their /proc paths;
// nothing touches the disk. The library also builds an empty checker, silently, from a file it
// cannot read: a build is therefore proved by a word the dictionary must know.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace tlw::spellcheck {

class Dictionary {
public:
    explicit Dictionary(std::unique_ptr<Hunspell> hunspell);
    Dictionary(Dictionary&&) noexcept;
    Dictionary& operator=(Dictionary&&) noexcept;
    ~Dictionary();

    /// True when the dictionary accepts the word exactly as passed (Hunspell's casing rules: an
    /// entry in lower case also accepts its capitalised and all-capital forms, not the reverse).
    bool check(const std::string& word) const;
    /// Corrections for the word exactly as passed, in the library's order; possibly none.
    std::vector<std::string> suggest(const std::string& word) const;

private:
    std::unique_ptr<Hunspell> hunspell_;
};

/// A dictionary of the two texts, or none when it cannot be built or does not accept `known_word`.
std::optional<Dictionary> build_dictionary(std::string_view affix, std::string_view words,
                                           const std::string& known_word);

}  // namespace tlw::spellcheck
